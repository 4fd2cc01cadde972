#include "window/service_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "cloud/cancellation.h"

namespace user_export {
namespace {

// Shown after this long a wait, so that a quick one does not flicker.
constexpr int kCancelButtonDelayMs = 1000;

std::vector<QPointer<QPushButton>>& cancel_buttons() {
    static std::vector<QPointer<QPushButton>> buttons;
    return buttons;
}

// One in a part of the window that is hidden (the status line during the sign-in) stays
// unseen, and is hidden again with the others when the wait ends.
void show_cancel_buttons() {
    for (QPushButton* button : cancel_buttons()) {
        if (button != nullptr) button->show();
    }
}

void hide_cancel_buttons() {
    for (QPushButton* button : cancel_buttons()) {
        if (button != nullptr) button->hide();
    }
}

// A window whose close button was pressed during a wait: closed once the wait is over.
QPointer<QWidget>& window_to_close() {
    static QPointer<QWidget> window;
    return window;
}

// The top-level widget a close request is meant for: the window system sends it to the
// widget's QWindow first.
QWidget* window_of(QObject* watched) {
    if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window();
    if (!watched->isWindowType()) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == watched) return widget;
    }
    return nullptr;
}

bool on_cancel_button(QObject* watched) {
    for (const QPushButton* button : cancel_buttons()) {
        if (button != nullptr && button->isVisible() && watched == button) return true;
    }
    return false;
}

// Swallows input while at least one wait runs. Mouse and key events are dropped where
// they would reach a widget, after the window has done its own bookkeeping of pressed
// buttons, so that a press dropped here never leaves a widget waiting for its release.
class InputDrop : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
                if (on_cancel_button(watched)) return false;
                break;
            case QEvent::KeyPress:
                if (watched->isWidgetType() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                    cloud::request_cancel();
                    return true;
                }
                break;
            default: break;
        }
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
                // The window's close button: what it waits for is cancelled, and the
                // window closes once the handler has returned.
                if (!event->spontaneous()) return false;
                event->ignore();
                cloud::request_cancel();
                if (QWidget* window = window_of(watched)) window_to_close() = window;
                return true;
            default: return false;
        }
    }
};

class DroppingInput {
public:
    DroppingInput() {
        if (depth_++ == 0) QCoreApplication::instance()->installEventFilter(&filter());
    }
    ~DroppingInput() {
        if (--depth_ == 0) QCoreApplication::instance()->removeEventFilter(&filter());
    }
    DroppingInput(const DroppingInput&) = delete;
    DroppingInput& operator=(const DroppingInput&) = delete;

private:
    static InputDrop& filter() {
        static InputDrop drop;
        return drop;
    }
    static inline int depth_ = 0;  // GUI thread only
};

// What the user sees of a wait that takes no input: a busy cursor, and the controls of
// every window greyed, all but the cancel buttons. Those greyed here are given back as
// they were; nothing else is touched.
class RefusingShown {
public:
    RefusingShown() {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        focus_ = QApplication::focusWidget();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                if (is_control(widget) && widget->isEnabled() && !is_cancel_button(widget)) {
                    widget->setEnabled(false);
                    greyed_.emplace_back(widget);
                }
            }
        }
    }
    ~RefusingShown() {
        for (QWidget* widget : greyed_) {
            if (widget != nullptr) widget->setEnabled(true);
        }
        if (focus_ != nullptr && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
        QApplication::restoreOverrideCursor();
    }
    RefusingShown(const RefusingShown&) = delete;
    RefusingShown& operator=(const RefusingShown&) = delete;

private:
    static bool is_control(const QWidget* widget) {
        return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
               qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
               qobject_cast<const QAbstractSlider*>(widget);
    }
    static bool is_cancel_button(const QWidget* widget) {
        const auto& buttons = cancel_buttons();
        return std::any_of(buttons.begin(), buttons.end(), [widget](const auto& b) { return b == widget; });
    }

    std::vector<QPointer<QWidget>> greyed_;
    QPointer<QWidget> focus_;
};

bool on_gui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

void add_cancel_button(QPushButton* button) {
    auto& buttons = cancel_buttons();
    // Those of windows that are gone are dropped.
    buttons.erase(std::remove(buttons.begin(), buttons.end(), nullptr), buttons.end());
    buttons.emplace_back(button);
}

void wait_drawn(const std::function<void()>& call) {
    if (!on_gui_thread()) {
        call();
        return;
    }
    DroppingInput dropping;
    const RefusingShown shown;
    QTimer show_cancel;
    show_cancel.setSingleShot(true);
    QObject::connect(&show_cancel, &QTimer::timeout, [] { show_cancel_buttons(); });
    show_cancel.start(kCancelButtonDelayMs);
    struct HideCancel {
        ~HideCancel() {
            hide_cancel_buttons();
            if (QWidget* window = window_to_close()) {
                window_to_close() = nullptr;
                QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
            }
        }
    } hide_cancel;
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
