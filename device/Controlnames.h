// The names of the main window's controls that the code below the windows
// fills or reads (through platform::UiWindow), as the window names them. The
// window, the device search, the information readers and the tests take
// them from here.
#pragma once

namespace ctl {

// The port row.
inline constexpr char kComboCom[] = "ComboCom";
inline constexpr char kAktualnyCom[] = "AktualnyCom";
inline constexpr char kKEviaDr[] = "KEviaDr";

// The device panel.
inline constexpr char kETypDrukarki[] = "ETypDrukarki";
inline constexpr char kEWersjaSoftu[] = "EWersjaSoftu";
inline constexpr char kECzasDrukarki[] = "ECzasDrukarki";
inline constexpr char kENumerPF[] = "ENumerPF";
inline constexpr char kEDataPierwszegoRD[] = "EDataPierwszegoRD";
inline constexpr char kEOstatniZapis[] = "EOstatniZapis";
inline constexpr char kEFiskalny[] = "EFiskalny";
inline constexpr char kEIloscZerowan[] = "EIloscZerowan";
// VAT rates A..G, and the totals per rate (in windows that show them).
inline constexpr const char* kEVat[7] = {"EVatA", "EVatB", "EVatC", "EVatD",
                                         "EVatE", "EVatF", "EVatG"};
inline constexpr const char* kETot[7] = {"ETotA", "ETotB", "ETotC", "ETotD",
                                         "ETotE", "ETotF", "ETotG"};

// The entry fields the search fills from the panel.
inline constexpr char kBeginDat[] = "BeginDat";
inline constexpr char kEndDat[] = "EndDat";

}  // namespace ctl
