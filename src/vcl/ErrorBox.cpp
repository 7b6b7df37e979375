/*
 * Turns an exception that escapes an event handler into a message box opened later from the event
 * loop. GuardedCall hands the handler to the registered TErrorBoxes, whose Guard catches the error
 * and passes its text to Show. The follow-up given to Show runs through Guard too, so an error in
 * it brings up another box.
 */
#include "vcl/ErrorBox.h"
#include "vcl/Translate.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {
TErrorBoxes* reporter = nullptr; // the application's, while there is one
} // namespace

void GuardedCall(const std::function<void()>& Handler) {
    if (reporter)
        reporter->Guard(Handler);
    else
        Handler();
}

// Error must hold an exception: rethrowing a null pointer is undefined.
String MessageOf(const std::exception_ptr& Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) { // Exception included
        return e.what();
    } catch (...) {
        return Translate("Errors", "Unknown error");
    }
}

struct TErrorBoxes::Impl {
    QObject* loop;
    String title;
    std::vector<QPointer<QMessageBox>> boxes;
};

TErrorBoxes::TErrorBoxes(QObject* Loop, String Title)
    : d(std::make_unique<Impl>(Impl{Loop, std::move(Title), {}})) {
    reporter = this;
}

TErrorBoxes::~TErrorBoxes() {
    // A box already dismissed reads as null here, and deleting null does nothing.
    for (const QPointer<QMessageBox>& box : d->boxes)
        delete box.data();
    // A later instance may have registered itself since; its registration must stay.
    if (reporter == this) reporter = nullptr;
}

void TErrorBoxes::Guard(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (...) {
        Show(MessageOf(std::current_exception()));
    }
}

void TErrorBoxes::Show(const String& Message, std::function<void()> Then) {
    // Queued, never inside a paint or mouse handler; the box does not block the loop.
    QTimer::singleShot(0, d->loop, [this, Message, Then = std::move(Then)] {
        // Dismissed boxes leave null entries; dropping them here keeps the list from growing with
        // each error.
        std::erase_if(d->boxes, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
        auto* box = new QMessageBox(QMessageBox::Critical, QString::fromStdString(d->title),
                                    QString::fromStdString(Message), QMessageBox::Ok);
        d->boxes.emplace_back(box); // deletes itself once dismissed; ~TErrorBoxes frees the rest
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        QObject::connect(box, &QDialog::finished, box, [this, Then] {
            if (Then) Guard(Then);
        });
        box->show();
    });
}
