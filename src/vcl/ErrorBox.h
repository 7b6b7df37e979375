#pragma once
// The path from an error that leaves an event handler to the standard error box. The
// controls run every handler through GuardedCall; the application keeps the boxes.
#include "vcl/Classes.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QObject;

// Runs Handler; an error that leaves it is reported in an error box, never rethrown.
// With no boxes to report to (no application), Handler runs bare.
void GuardedCall(const std::function<void()>& Handler);

// Calls an event handler, if one is assigned, inside GuardedCall. The handler runs from a
// copy: it may assign another handler to its own event, or free the object that holds
// the event, and the std::function being called must outlive either.
template <typename Event, typename... Args>
void CallHandler(const Event& Handler, Args&&... Arguments) {
    if (!Handler) return;
    const Event handler = Handler;
    GuardedCall([&] { handler(std::forward<Args>(Arguments)...); });
}

// What the box says of an error.
String MessageOf(const std::exception_ptr& Error);

// The application's error boxes. While it exists GuardedCall reports to it. The boxes
// delete themselves when dismissed; those still open go with it.
class TErrorBoxes {
  public:
    // Loop: the object whose event loop shows the boxes; Title: their caption.
    TErrorBoxes(QObject* Loop, String Title);
    ~TErrorBoxes();
    TErrorBoxes(const TErrorBoxes&) = delete;
    TErrorBoxes& operator=(const TErrorBoxes&) = delete;

    // Runs Handler; an error that leaves it is shown, never rethrown.
    void Guard(const std::function<void()>& Handler);
    // Shows the box for the error, queued on the event loop; Then runs once the box has
    // been dismissed.
    void Show(const String& Message, std::function<void()> Then = {});

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
