#include "window/service_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <exception>
#include <thread>

namespace user_export {
namespace {

// Swallows input while at least one wait runs. Mouse and key events are dropped where
// they would reach a widget, after the window has done its own bookkeeping of pressed
// buttons, so that a press dropped here never leaves a widget waiting for its release.
class InputDrop : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
            case QEvent::NativeGesture:
            case QEvent::Gesture:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop: return watched->isWidgetType();
            case QEvent::Shortcut: return true;
            case QEvent::Close:
                // The window's close button: the window stays, as for any other input.
                if (!event->spontaneous()) return false;
                event->ignore();
                return true;
            default: return false;
        }
    }
};

class DroppingInput {
public:
    DroppingInput() {
        if (_depth++ == 0) QCoreApplication::instance()->installEventFilter(&filter());
    }
    ~DroppingInput() {
        if (--_depth == 0) QCoreApplication::instance()->removeEventFilter(&filter());
    }
    DroppingInput(const DroppingInput&) = delete;
    DroppingInput& operator=(const DroppingInput&) = delete;

private:
    static InputDrop& filter() {
        static InputDrop drop;
        return drop;
    }
    static inline int _depth = 0;  // GUI thread only
};

bool on_gui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

void wait_drawn(const std::function<void()>& call) {
    if (!on_gui_thread()) {
        call();
        return;
    }
    DroppingInput dropping;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QCoreApplication* app = QCoreApplication::instance();
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        // A posted event ends the wait below at once, also when it comes before the wait.
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
    });
    struct Join {
        std::thread& worker;
        ~Join() { worker.join(); }
    } join{worker};
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure) std::rethrow_exception(failure);
}

void flush_display() {
    if (!on_gui_thread()) return;
    DroppingInput dropping;
    QCoreApplication::processEvents();
}

}  // namespace user_export
