// The electronic-copy window's reading of a file's closing data: a job like
// every other, whose result is handed back on the user-interface thread.
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <memory>
#include <utility>

#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "device/Charbuf.h"
#include "device/Ibuffer.h"
#include "jobs/Copyworker.h"

bool TTakroForm::StartCopyClosingData(platform::UiWindow* owner, int firstFile,
                                      std::function<void(const CopyClosingResult&)> done) {
  auto callback = std::make_shared<std::function<void(const CopyClosingResult&)>>(std::move(done));
  QPointer<TTakroForm> self(this);
  const std::string number = app::Cp(ENumerPF->text());
  return StartJob(&CopyClosingDataWorker, [=](PrinterRDORepType& job) {
    job.abort = false;
    if (owner != nullptr) job.owner = owner;
    job.operation = 51;
    job.firstFile = firstFile;
    job.toFile = false;
    job.outputLimit = 10000;
    job.uniqueNumber = number;
    // On the job thread, while the record is still held: the result and the
    // kept lines are copied, then handed over.
    job.onFinished = [self, callback](PrinterRDORepType* ended) {
      CopyClosingResult result;
      result.result = ended->result;
      const CharBufClass& store = GlobalCharBuf();
      // The module sends these lines in Mazovia.
      for (int i = 0; i < store.Count(); ++i) {
        iBuffer line(store.Line(i));
        line.MazoviaToCp1250();
        result.lines.push_back(line.ToString());
      }
      if (self.isNull()) return;
      QMetaObject::invokeMethod(
          self.data(),
          [callback, result] {
            if (*callback) (*callback)(result);
          },
          Qt::QueuedConnection);
    };
  });
}
