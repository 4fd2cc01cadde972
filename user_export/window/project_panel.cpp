/*
 * Builds the panel's widgets and keeps them in step with a ProjectBrowserModel. What the user does
 * leaves as signals (a new selection, an edited filter, F5), and the panel changes nothing in the
 * model itself. The model answers with its own signals, which refill the list, insert one line or
 * hide and show lines. List and model share their row numbers: a filtered-out project is a hidden
 * line, not a missing one, so a row of one can be used directly in the other.
 */
#include "window/project_panel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QVBoxLayout>

#include "window/flat_widgets.h"
#include "window/theme.h"

namespace user_export {

// The widgets come first: build_list_area() sets filter_ and list_, which the connections and
// connect_keys() then use.
ProjectPanel::ProjectPanel(ProjectBrowserModel& model, QWidget* parent) : QFrame(parent), model_(model) {
    setObjectName(QStringLiteral("project_panel"));
    QVBoxLayout* column = make_bordered(this, BG_CARD);
    QLabel* heading = plain_label(this, QStringLiteral("PROJEKTE"), FG_LABEL, BG_CARD, ui_font(8, true));
    heading->setToolTip(QStringLiteral("Projektliste neu laden (F5)"));
    heading->setContentsMargins(10, 10, 10, 4);
    column->addWidget(heading);
    column->addWidget(build_list_area(), 1);

    info_ = plain_label(this, QString(), FG_SUB, BG_CARD, ui_font(8));
    info_->setObjectName(QStringLiteral("project_info"));
    info_->setWordWrap(true);
    info_->setContentsMargins(10, 0, 10, 8);
    // The maximum includes the label's own margins: 200 less 10 at the left and 10 at the right
    // leaves 180 for the text, which wraps there.
    info_->setMaximumWidth(180 + 20);
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(info_);

    // Signal joined to signal: the panel passes on the list's and the filter's changes as its own,
    // with no slot between.
    connect(list_, &QListWidget::itemSelectionChanged, this, &ProjectPanel::selection_changed);
    connect(filter_, &QLineEdit::textChanged, this, &ProjectPanel::filter_edited);
    connect(&model_, &ProjectBrowserModel::names_reset, this, &ProjectPanel::fill_list);
    connect(&model_, &ProjectBrowserModel::name_inserted, this, &ProjectPanel::insert_name);
    connect(&model_, &ProjectBrowserModel::filter_changed, this, &ProjectPanel::show_filtered);
    connect_keys();
}

QWidget* ProjectPanel::build_list_area() {
    QWidget* area = plain_area(this, BG_CARD);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(4, 0, 4, 8);
    column->setSpacing(4);
    filter_ = new QLineEdit(area);
    filter_->setObjectName(QStringLiteral("project_filter"));
    filter_->setPlaceholderText(QStringLiteral("Filter…"));
    filter_->setToolTip(QStringLiteral("Projekte nach Namen filtern (Strg+F, Esc leert)"));
    filter_->setFont(UI_FONT());
    filter_->setFrame(false);
    filter_->setClearButtonEnabled(false);
    column->addWidget(filter_);
    list_ = new QListWidget(area);
    list_->setObjectName(QStringLiteral("projects"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFont(UI_FONT());
    list_->setFrameShape(QFrame::NoFrame);
    // Takes the focus (Tab, click) so the arrow keys, Home and End move through the
    // projects; the focused line gets no mark of its own.
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the width left for the names stays the same whether or not the list overflows.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->viewport()->setCursor(Qt::PointingHandCursor);
    column->addWidget(list_);
    return area;
}

// Each key works only while the control it stands for is shown: a shortcut belongs to
// that widget.
void ProjectPanel::connect_keys() {
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), list_);
    reload->setContext(Qt::WindowShortcut);
    connect(reload, &QShortcut::activated, this, &ProjectPanel::reload_requested);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), filter_);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        filter_->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces it.
        filter_->selectAll();
    });
    filter_->installEventFilter(this);  // Escape empties it
}

// Sees the filter's events before the filter does. Clearing a filter that holds text emits
// textChanged and so filter_edited; on an empty one nothing is emitted, yet Escape is still
// consumed and goes no further.
bool ProjectPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        filter_->clear();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

std::optional<QString> ProjectPanel::selected_name() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return selected.first()->text();
}

void ProjectPanel::show_chosen() {
    // Otherwise setCurrentRow would emit itemSelectionChanged, and the panel would report the
    // model's own choice as one made by the user.
    const QSignalBlocker quiet(list_);
    list_->setCurrentRow(model_.selected_row());
}

void ProjectPanel::show_info(const QString& text) { info_->setText(text); }

void ProjectPanel::clear_info() { info_->clear(); }

void ProjectPanel::scroll_to_current() {
    if (QListWidgetItem* current = list_->currentItem(); current && !current->isHidden()) list_->scrollToItem(current);
}

// The list as the model has it, without reporting a selection: the handler that loaded
// it decides what follows.
void ProjectPanel::fill_list() {
    {
        // Blocked for this step only, so that taking over the model's filter is not reported as
        // typing. Equal text is left alone because setText would move the cursor to the end.
        const QSignalBlocker quiet(filter_);
        if (filter_->text() != model_.filter()) filter_->setText(model_.filter());
    }
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (int row = 0; row < model_.count(); ++row) {
        list_->addItem(model_.name_at(row));
        // Hidden only after it is added, since the item must exist; the list was just cleared, so
        // the new line's index equals the model's row.
        if (!model_.shown(row)) list_->item(row)->setHidden(true);
    }
    // After clear() no line is current, so a negative row needs no call.
    if (model_.selected_row() >= 0) list_->setCurrentRow(model_.selected_row());
}

// The selection stays on its line, which moves down with the rows below the new one.
void ProjectPanel::insert_name(int row) {
    const QSignalBlocker quiet(list_);
    list_->insertItem(row, model_.name_at(row));
    if (!model_.shown(row)) list_->item(row)->setHidden(true);
}

void ProjectPanel::show_filtered() {
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool shown = model_.shown(row);
        // Only changed lines are touched: each change costs the view a new layout.
        if (item->isHidden() == shown) item->setHidden(!shown);
    }
}

}  // namespace user_export
