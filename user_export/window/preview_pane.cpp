/*
 * Puts a bar over a stack of views and feeds the text view from the export preview. Page 0 of the
 * stack is the text; add_view() appends the others, and each button's id in the group is its page
 * number, so one integer serves the buttons, the shortcuts, show_view() and view_shown. The
 * buttons need the info label, the group and the stack, which the constructor creates through
 * build_bar() and build_area() before a view can be added.
 */
#include "window/preview_pane.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "window/flat_widgets.h"
#include "window/preview_view.h"
#include "window/theme.h"

namespace user_export {
namespace {

// The area never gets lower than this.
constexpr int kLeastAreaHeight = 120;

}  // namespace

// Nothing is read from the model here: the info line and the text stay empty until its first
// changed signal.
PreviewPane::PreviewPane(ExportPreview& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("preview_pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = build_bar();
    column->addWidget(bar_);
    column->addWidget(build_area(), 1);
    // The line is set before the text.
    connect(&model_, &ExportPreview::changed, this, [this] {
        info_->setText(model_.info());
        _set_preview(model_.text());
    });
}

QWidget* PreviewPane::build_bar() {
    QFrame* bar = bordered_frame(this, BG_PANEL);
    QHBoxLayout* row = add_row(bar, BG_PANEL, 14, 5);
    QWidget* area = row->parentWidget();
    row->addWidget(plain_label(area, QStringLiteral("VORSCHAU"), FG_SUB, BG_PANEL, ui_font(8, true)));
    // Empty, and so taking no room, until a second view comes.
    switches_ = new QHBoxLayout;
    switches_->setContentsMargins(0, 0, 0, 0);
    switches_->setSpacing(4);
    row->addLayout(switches_);
    row->addStretch(1);
    info_ = plain_label(area, QString(), ACCENT, BG_PANEL, UI_FONT());
    info_->setObjectName(QStringLiteral("preview_info"));
    row->addWidget(info_);
    switch_group_ = new QButtonGroup(this);
    // idClicked comes from clicks, not from setChecked(), so show_view() can check a button
    // without being called again.
    connect(switch_group_, &QButtonGroup::idClicked, this, &PreviewPane::show_view);
    return bar;
}

QWidget* PreviewPane::build_area() {
    QWidget* area = plain_area(this, BG_CODE);
    area->setMinimumHeight(kLeastAreaHeight);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(area);
    views_->setObjectName(QStringLiteral("preview_views"));
    layout->addWidget(views_);
    text_ = new PreviewView(views_);
    text_->setObjectName(QStringLiteral("preview"));
    text_->setFont(MONO_FONT());
    text_->setFrameShape(QFrame::NoFrame);
    views_->addWidget(text_);
    // Connected after the text was added: the first page of a stack becomes current on its own,
    // and that change is not passed on as view_shown.
    connect(views_, &QStackedWidget::currentChanged, this, &PreviewPane::view_shown);
    return area;
}

int PreviewPane::add_view(const QString& title, QWidget* view, const QKeySequence& key, const QString& tip) {
    // The text's own button comes with the first view beside it.
    if (views_->count() == 1) {
        switches_->setContentsMargins(12, 0, 0, 0);
        add_switch(QStringLiteral("Text"), 0, QStringLiteral("Exporttext zeigen"));
    }
    // The first view added gets page 1, as the text holds 0. Adding it does not switch to it.
    const int page = views_->addWidget(view);
    QPushButton* button = add_switch(title, page, tip);
    if (!key.isEmpty()) {
        // Like the control bar's keys, it works only while its button is shown.
        auto* shortcut = new QShortcut(key, button);
        shortcut->setContext(Qt::WindowShortcut);
        // The key toggles: with the view on page 1 it goes from any other page to 1, and from 1
        // back to the text.
        connect(shortcut, &QShortcut::activated, this, [this, page] { show_view(current_view() == page ? 0 : page); });
        const QString key_text = key.toString(QKeySequence::NativeText);
        // The key leads both ways, so both tooltips name it; the text's gains one such suffix for
        // each view added with a key.
        for (QAbstractButton* each : {switch_group_->button(0), static_cast<QAbstractButton*>(button)}) {
            each->setToolTip(QStringLiteral("%1 (%2)").arg(each->toolTip(), key_text));
        }
    }
    return page;
}

QPushButton* PreviewPane::add_switch(const QString& title, int page, const QString& tip) {
    auto* button = new QPushButton(title, this);
    button->setObjectName(QStringLiteral("preview_switch"));
    // As high as the line beside it, so the bar keeps its height.
    button->setFont(ui_font(8, true));
    // The view shown in the accent, the others dimmed: the switch tells where one is.
    button->setStyleSheet(QStringLiteral("QPushButton#preview_switch { padding: 0px 8px; background-color: %1;"
                                         " color: %2; }"
                                         "QPushButton#preview_switch:hover { color: %3; }"
                                         "QPushButton#preview_switch:checked { background-color: %4; color: %5; }"
                                         "QPushButton#preview_switch:checked:hover { background-color: %6; }")
                              .arg(BG_INPUT, FG_LABEL, FG_MAIN, ACCENT, BUTTON_TEXT, ACCENT_HV));
    // Read once from the info line's size hint, so info_ must exist by now.
    button->setFixedHeight(info_->sizeHint().height());
    button->setCheckable(true);
    // Follows the page shown, so "Text" starts checked and the button of a view added beside it
    // does not.
    button->setChecked(page == views_->currentIndex());
    button->setToolTip(tip);
    switch_group_->addButton(button, page);
    switches_->addWidget(button);
    return button;
}

int PreviewPane::current_view() const { return views_->currentIndex(); }

void PreviewPane::show_view(int view) {
    // Shortcuts and callers in code click no button, so it is checked here, and the exclusive
    // group releases the other one. Without a second view there are no buttons and the lookup
    // gives null. Setting the page already shown emits no view_shown.
    if (QAbstractButton* button = switch_group_->button(view)) button->setChecked(true);
    views_->setCurrentIndex(view);
}

void PreviewPane::mark_line(std::optional<int> line) { text_->mark_line(line); }

int PreviewPane::line_count() const { return text_->lineCount(); }

int PreviewPane::bar_height() const { return bar_->sizeHint().height(); }

void PreviewPane::_set_preview(const QString& text) { text_->setPlainText(text); }

}  // namespace user_export
