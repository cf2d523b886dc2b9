// The electronic-copy window's reading of a file's closing data: a job like
// every other, whose result is handed back on the user-interface thread.
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>

#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "device/Charbuf.h"
#include "device/Ibuffer.h"
#include "jobs/Copyworker.h"

namespace {

using ClosingCallback = std::shared_ptr<std::function<void(const TTakroForm::CopyClosingResult&)>>;

// Runs the callback once the job thread has let go of the record, so the
// callback may start the next job at once; until then it looks again on the
// next turn of the event loop.
void DeliverWhenIdle(QPointer<TTakroForm> self, ClosingCallback callback,
                     TTakroForm::CopyClosingResult result) {
  if (self.isNull()) return;
  if (self->Job().busy) {
    QTimer::singleShot(1, self.data(),
                       [self, callback, result] { DeliverWhenIdle(self, callback, result); });
    return;
  }
  if (*callback) (*callback)(result);
}

}  // namespace

bool TTakroForm::StartCopyClosingData(platform::UiWindow* owner, int firstFile,
                                      std::function<void(const CopyClosingResult&)> done) {
  auto callback = std::make_shared<ClosingCallback::element_type>(std::move(done));
  QPointer<TTakroForm> self(this);
  const std::string number = app::Cp(ENumerPF->text());
  return StartJob(&CopyClosingDataWorker, [=](PrinterRDORepType& job) {
    // The record's own completion callback (the archive window's) is put
    // back once this job has handed its result over.
    auto kept = job.onFinished;
    job.abort = false;
    if (owner != nullptr) job.owner = owner;
    job.operation = 51;
    job.firstFile = firstFile;
    job.toFile = false;
    job.outputLimit = 10000;
    job.uniqueNumber = number;
    // On the job thread, while the record is still held: the result and the
    // kept lines are copied, then handed over.
    job.onFinished = [self, callback, kept](PrinterRDORepType* ended) {
      ended->onFinished = kept;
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
          self.data(), [self, callback, result] { DeliverWhenIdle(self, callback, result); },
          Qt::QueuedConnection);
    };
  });
}
