// Dispatch of the chosen operation. Until the dispatcher is built in, "Wykonaj"
// only refuses a second job.
#include "app/Takro_main.h"
#include "app/Texts.h"
#include "platform/Prompt.h"

void TTakroForm::WykonajClick() {
  if (Job().busy) platform::Prompt().Message(app::text::kJobBusy, app::text::kMainCaption);
}
