// The constructor and the building of both screens, each widget once.

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextOption>
#include <QVBoxLayout>
#include <vector>

#include "cloud/cancellation.h"
#include "core/export_choice.h"
#include "window/app.h"
#include "window/control_row.h"
#include "window/elided_text.h"
#include "window/handler_guard.h"
#include "window/service_wait.h"
#include "window/theme.h"

namespace user_export {
namespace {

const QString kUserPlaceholder = QStringLiteral("Benutzername");
const QString kPassPlaceholder = QStringLiteral("Passwort");

// A frame in `background` with a 1-pixel border in BORDER, stacking its content
// inside the border. Its name selects it alone, not the frames inside it.
QFrame* bordered_frame(QWidget* parent, const QString& background, const QString& name = QStringLiteral("bordered")) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    // QLabel is a QFrame too, so a rule for plain QFrame would draw this border around each label
    // inside. The object name in the selector limits it to this one frame. Selector and name must
    // stay the same: a frame that is renamed after this call no longer matches its own rule.
    frame->setStyleSheet(
        QStringLiteral("QFrame#%3 { background-color: %1; border: 1px solid %2; }").arg(background, BORDER, name));
    auto* column = new QVBoxLayout(frame);
    // The 1-pixel margins keep the content off the border, which a child filling the whole frame
    // would cover.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    return frame;
}

// Works for frames made by bordered_frame, whose layout is a QVBoxLayout. The cast is unchecked,
// so a frame with another kind of layout must not be passed.
QVBoxLayout* column_of(QFrame* frame) { return static_cast<QVBoxLayout*>(frame->layout()); }

QWidget* plain_area(QWidget* parent, const QString& background) {
    auto* w = new QWidget(parent);
    paint(w, background);
    return w;
}

// A row in `background` at the bottom of the frame, with margins h/v.
QHBoxLayout* add_row(QFrame* frame, const QString& background, int h, int v) {
    // The area is a widget of its own, so the row has its own background and margins within the
    // frame's column. Callers that need it as a parent get it back through the returned row's
    // parentWidget().
    QWidget* area = plain_area(frame, background);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(h, v, h, v);
    column_of(frame)->addWidget(area);
    return row;
}

QFrame* stripe(QWidget* parent, const QString& colour, int height) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(height);
    paint(line, colour);
    return line;
}

QLabel* label(QWidget* parent, const QString& text, const QString& fg, const QString& bg, const QFont& font) {
    auto* l = new QLabel(text, parent);
    // Labels show names and messages from outside: never read them as markup.
    l->setTextFormat(Qt::PlainText);
    // colours takes the background first, this function the text colour. Both are strings, so a
    // mix-up would still compile.
    l->setStyleSheet(colours(bg, fg));
    l->setFont(font);
    return l;
}

// A label that wraps at its maximum width. The card's layout asks for its height at the
// width of the whole card row, which is wider; the answer must be the height of the text
// as it is drawn, or a message that just needs a second line shows only its first.
class MessageLine : public QLabel {
public:
    using QLabel::QLabel;
    // On the sign-in card the inner column offers 340 pixels less 2 for the border and 48 for the
    // margins, so 290, while the text is drawn at most 280 wide. Asked for 290, this answers for
    // 280: a message that fits one line at 290 but needs two at 280 gets the height of two.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

// The placeholder is Qt's own: it is drawn only while the entry is empty and is never
// its text, so a name or password that happens to read like it is taken as typed.
QLineEdit* entry(QWidget* parent, const QString& name, const QString& placeholder) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(placeholder);
    e->setFont(UI_FONT());
    e->setFrame(false);
    return e;
}

void style_splitter(QSplitter* splitter) {
    splitter->setHandleWidth(4);
    // Dragging the handle stops at a pane's minimum size instead of folding the pane away, so the
    // minimum sizes the callers set are real limits.
    splitter->setChildrenCollapsible(false);
    splitter->setContentsMargins(0, 0, 0, 0);
}

ChoiceBox* drop_down(QWidget* parent, const QStringList& choices) {
    auto* combo = new ChoiceBox(parent);
    combo->addItems(choices);
    combo->setEditable(false);
    combo->setFont(UI_FONT());
    // Applies font and style now. ControlRow::add_choice measures the box as soon as it is added,
    // and an unpolished box could report widths that differ from those it is drawn with.
    combo->ensurePolished();
    return combo;
}

}  // namespace

App::App(Startup startup, QWidget* parent)
    : QMainWindow(parent),
      _rc_mapping(std::move(startup.rc_mapping)),
      _settings(std::move(startup.settings)),
      _imaging_ok(startup.imaging_ok),
      _dialogs(startup.dialogs) {
    setWindowTitle(QStringLiteral("Kontrollziele — Benutzer Export"));
    resize(1100, 740);
    setMinimumSize(800, 580);
    setStyleSheet(QStringLiteral("QMainWindow { background-color: %1; }").arg(BG_BASE));
    // The members must be set before this call because the builders read them: _rc_mapping decides
    // whether the ID-format box is enabled, and _settings.problem may be the first message on the
    // card.
    _build_ui();
}

App::~App() = default;

// Creates both screens up front. The main screen fills the layout of _root but starts hidden,
// while the card floats above it. _bind() has to come after the builders, because it connects the
// widgets they store in the members.
void App::_build_ui() {
    if (qApp) {
        install_qt_translations();
        // Every widget's font comes from here or its own setFont; the style sheet sets none.
        QApplication::setFont(UI_FONT());
        // Font and style sheet are set before the first part is built. The control row measures
        // its drop-downs while they are added and keeps those widths, so a later change of style
        // would leave them out of date.
        qApp->setStyleSheet(build_style_sheet());
    }

    _root = plain_area(this, BG_BASE);
    setCentralWidget(_root);
    auto* root_layout = new QVBoxLayout(_root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);

    // These hold the text of the drop-downs, not an index. The activated signal reports a user's
    // pick and does not fire for the entry shown at start, so the start values here must agree
    // with what the boxes first show.
    _fmt_var = QStringLiteral("Human Readable");
    _unit_var = QStringLiteral("m");
    _id_var = QStringLiteral("ID Standard");

    // Both builders create a QFrame and return it as a QWidget*, which is what makes these casts
    // valid; a builder that returned another widget type would break them.
    _login_frame = static_cast<QFrame*>(_build_login_card(_root));
    _main_frame = static_cast<QFrame*>(_build_main_screen(_root));
    // The layout manages the main screen alone. The card stays outside it and gets its geometry by
    // hand in _place_login_card(), so that it keeps its own size in the middle of the window.
    root_layout->addWidget(_main_frame);
    _main_frame->hide();

    // No layout moves the card, so the event filter watches _root and centres the card again
    // whenever _root is resized.
    _root->installEventFilter(this);
    // The main screen was created after the card and therefore lies above it among the children of
    // _root; raising the card puts it on top.
    _login_frame->raise();
    _login_frame->show();
    _place_login_card();
    // Without settings the card opens with the reason on it. LoginMessage::whole shows that text
    // uncut, past the three-line limit that other messages get.
    if (_settings.settings == std::nullopt) _set_login_message(_settings.problem, LoginMessage::whole);

    _bind();
    // No entry has the keyboard focus at start.
    _root->setFocus(Qt::OtherFocusReason);
}

// Stacks title, hint, entries, button, message line and cancel button in one column. The column's
// own spacing is 0, so each gap is an explicit addSpacing. The height is not fixed: it changes
// with the lines of the message and with the cancel button, which takes no room while hidden, so
// _place_login_card() has to run after either changes.
QWidget* App::_build_login_card(QWidget* parent) {
    QFrame* card = bordered_frame(parent, BG_CARD, QStringLiteral("sign_in_card"));
    QVBoxLayout* layout = column_of(card);
    layout->addWidget(stripe(card, ACCENT, 2));

    QWidget* inner = plain_area(card, BG_CARD);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(0);
    layout->addWidget(inner);

    col->addWidget(label(inner, QStringLiteral("Kontrollziele  ·  Export"), FG_MAIN, BG_CARD, ui_font(11, true)));
    col->addSpacing(2);
    QLabel* hint = label(inner, QStringLiteral("Bitte mit Benutzername und Passwort anmelden."), FG_SUB, BG_CARD,
                         UI_FONT());
    hint->setWordWrap(true);  // a wider fallback face must not cut it off
    col->addWidget(hint);
    col->addSpacing(14 + 3);
    _e_user = entry(inner, QStringLiteral("user"), kUserPlaceholder);
    col->addWidget(_e_user);
    col->addSpacing(3 + 3);
    _e_pass = entry(inner, QStringLiteral("password"), kPassPlaceholder);
    _e_pass->setEchoMode(QLineEdit::Password);
    col->addWidget(_e_pass);
    col->addSpacing(3 + 6);
    _login_button = new QPushButton(QStringLiteral("  Anmelden  "), inner);
    _login_button->setObjectName(QStringLiteral("sign_in"));
    _login_button->setFont(ui_font(9, true));
    col->addWidget(_login_button);
    col->addSpacing(6);
    // Made by hand rather than with label(), which returns a plain QLabel without the corrected
    // heightForWidth. Plain text, colours and font therefore have to be set here as well.
    _login_err = new MessageLine(inner);
    _login_err->setObjectName(QStringLiteral("sign_in_message"));
    _login_err->setTextFormat(Qt::PlainText);  // refusal codes come from the service
    _login_err->setStyleSheet(colours(BG_CARD, DANGER));
    _login_err->setFont(UI_FONT());
    _login_err->setWordWrap(true);
    _login_err->setMaximumWidth(280);  // lines wrap at 280 pixels
    _login_err->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(_login_err);
    _login_cancel_button = new QPushButton(QStringLiteral("Abbrechen"), inner);
    _login_cancel_button->setObjectName(QStringLiteral("sign_in_cancel"));
    _login_cancel_button->hide();
    // The alignment keeps this button at its natural width; without it the column would stretch it
    // across the card like the sign-in button.
    col->addWidget(_login_cancel_button, 0, Qt::AlignLeft);
    return card;
}

QWidget* App::_build_main_screen(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("main_screen"));
    paint(frame, BG_BASE);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_build_top_bar(frame));

    auto* split = new QSplitter(Qt::Horizontal, frame);
    style_splitter(split);
    QWidget* left = _build_project_panel(split);
    QWidget* right = _build_right_side(split);
    left->setMinimumWidth(180);
    right->setMinimumWidth(500);
    // The order of these two calls fixes the index of each pane, 0 for the projects and 1 for the
    // right side, which the stretch factors and sizes below refer to.
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    // When the window grows, the additional width goes to the right side and the project panel
    // keeps the width the user gave it.
    split->setStretchFactor(1, 1);
    // The start sizes add up to the window's initial width: 220 for the projects, 4 for the handle
    // and 876 for the right side make 1100. A change to resize() in the constructor or to the
    // handle width in style_splitter belongs here too.
    split->setSizes({220, 1100 - 220 - 4});
    layout->addWidget(split, 1);

    layout->addWidget(_build_status_bar(frame));
    return frame;
}

QWidget* App::_build_top_bar(QWidget* parent) {
    QFrame* bar = bordered_frame(parent, BG_PANEL);
    // The stripe has to be added before the row, because add_row appends to the bottom of the
    // frame's column.
    column_of(bar)->addWidget(stripe(bar, ACCENT, 2));
    QHBoxLayout* h = add_row(bar, BG_PANEL, 14, 8);
    // The label starts with the bar as its parent; adding it to the row's layout moves it into the
    // row's area. It stays empty until a handler sets the name.
    _lbl_user = label(bar, QString(), ACCENT, BG_PANEL, ui_font(9, true));
    _lbl_user->setObjectName(QStringLiteral("signed_in_as"));
    h->addWidget(_lbl_user);
    h->addStretch(1);
    _logout_button = new QPushButton(QStringLiteral("Abmelden"), bar);
    _logout_button->setObjectName(QStringLiteral("sign_out"));
    h->addWidget(_logout_button);
    return bar;
}

QWidget* App::_build_project_panel(QWidget* parent) {
    QFrame* panel = bordered_frame(parent, BG_CARD);
    QVBoxLayout* col = column_of(panel);

    QLabel* heading = label(panel, QStringLiteral("PROJEKTE"), FG_LABEL, BG_CARD, ui_font(8, true));
    heading->setToolTip(QStringLiteral("Projektliste neu laden (F5)"));
    heading->setContentsMargins(10, 10, 10, 4);
    col->addWidget(heading);

    QWidget* list_area = plain_area(panel, BG_CARD);
    auto* list_layout = new QVBoxLayout(list_area);
    list_layout->setContentsMargins(4, 0, 4, 8);
    list_layout->setSpacing(4);
    _proj_filter = new QLineEdit(list_area);
    _proj_filter->setObjectName(QStringLiteral("project_filter"));
    _proj_filter->setPlaceholderText(QStringLiteral("Filter…"));
    _proj_filter->setToolTip(QStringLiteral("Projekte nach Namen filtern (Strg+F, Esc leert)"));
    _proj_filter->setFont(UI_FONT());
    _proj_filter->setFrame(false);
    // There is no clear button inside the field; Escape empties it, through eventFilter().
    _proj_filter->setClearButtonEnabled(false);
    list_layout->addWidget(_proj_filter);
    _lb_proj = new QListWidget(list_area);
    _lb_proj->setObjectName(QStringLiteral("projects"));
    _lb_proj->setSelectionMode(QAbstractItemView::SingleSelection);
    _lb_proj->setFont(UI_FONT());
    _lb_proj->setFrameShape(QFrame::NoFrame);
    // Takes the focus (Tab, click) so the arrow keys, Home and End move through the
    // projects; the focused line gets no mark of its own.
    _lb_proj->setFocusPolicy(Qt::StrongFocus);
    _lb_proj->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is always there keeps the width of the lines the same whether the list is
    // short, long or filtered.
    _lb_proj->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _lb_proj->viewport()->setCursor(Qt::PointingHandCursor);
    list_layout->addWidget(_lb_proj);
    // The stretch gives all spare height to the list, so the heading above and the info text below
    // keep the height of their content.
    col->addWidget(list_area, 1);

    _lbl_proj_info = label(panel, QString(), FG_SUB, BG_CARD, ui_font(8));
    _lbl_proj_info->setObjectName(QStringLiteral("project_info"));
    _lbl_proj_info->setWordWrap(true);
    _lbl_proj_info->setContentsMargins(10, 0, 10, 8);
    // The limit includes the label's own side margins of 10 pixels each, so the text itself wraps
    // at 180 pixels, however wide the panel is dragged.
    _lbl_proj_info->setMaximumWidth(180 + 20);
    _lbl_proj_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(_lbl_proj_info);
    return panel;
}

QWidget* App::_build_right_side(QWidget* parent) {
    QWidget* side = plain_area(parent, BG_BASE);
    auto* col = new QVBoxLayout(side);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_build_control_bar(side));
    col->addWidget(_build_preview_bar(side));

    auto* split = new QSplitter(Qt::Vertical, side);
    style_splitter(split);
    QWidget* preview_area = plain_area(split, BG_CODE);
    // Together with the 40 pixels for the strip below, this is as far as the handle can be
    // dragged, since the splitter does not let its panes collapse.
    preview_area->setMinimumHeight(120);
    auto* preview_layout = new QVBoxLayout(preview_area);
    preview_layout->setContentsMargins(0, 0, 0, 0);
    _preview = new PreviewView(preview_area);
    _preview->setObjectName(QStringLiteral("preview"));
    _preview->setFont(MONO_FONT());
    _preview->setFrameShape(QFrame::NoFrame);
    preview_layout->addWidget(_preview);

    QWidget* strip = _build_photo_strip(split);
    strip->setMinimumHeight(40);
    split->addWidget(preview_area);
    split->addWidget(strip);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // Start heights of 380 for the preview and 160 for the strip. QSplitter treats them as
    // proportions when the real height differs, so the 200 set aside for the bars need not be
    // exact.
    split->setSizes({740 - 200 - 160, 160});
    col->addWidget(split, 1);
    return side;
}

QWidget* App::_build_control_bar(QWidget* parent) {
    QFrame* bar = bordered_frame(parent, BG_CARD);
    // Label, drop-down, label, drop-down, … at their natural widths from the left, with
    // the gaps of a grid row; the space after the last button stays empty.
    auto* row = new ControlRow(bar);
    paint(row, BG_CARD);
    column_of(bar)->addWidget(row);

    const auto lbl = [&](const QString& text) {
        // Each label is given room for 12 average characters. ControlRow pairs the first label
        // with the first drop-down, the second with the second and so on, so a label must be added
        // for each drop-down and in the same order.
        row->add_label(label(row, text, FG_LABEL, BG_CARD, ui_font(8, true)), 12);
    };
    lbl(QStringLiteral("ANZEIGE"));
    ChoiceBox* format = drop_down(row, format_labels());
    row->add_choice(format, 16, 4, 16);
    lbl(QStringLiteral("EINHEIT"));
    ChoiceBox* unit = drop_down(row, unit_labels());
    row->add_choice(unit, 8, 4, 16);
    lbl(QStringLiteral("ID-FORMAT"));
    ChoiceBox* id_format = drop_down(row, id_format_labels());
    // With an empty mapping the box can't be opened, so no pick can change _id_var and it keeps
    // its start value.
    id_format->setEnabled(!_rc_mapping.empty());
    row->add_choice(id_format, 16, 4, 16);
    _format_choice = format;
    _unit_choice = unit;
    _id_format_choice = id_format;
    format->setObjectName(QStringLiteral("format"));
    unit->setObjectName(QStringLiteral("unit"));
    id_format->setObjectName(QStringLiteral("id_format"));
    _save_button = new QPushButton(QStringLiteral("Speichern…"), row);
    _save_button->setObjectName(QStringLiteral("save"));
    _save_button->setToolTip(QStringLiteral("Vorschau als Datei speichern (Strg+S)"));
    row->add_button(_save_button, 4, 4);
    _photos_button = new QPushButton(QStringLiteral("📷 Fotos…"), row);
    _photos_button->setObjectName(QStringLiteral("photos"));
    _photos_button->setToolTip(QStringLiteral("Alle Fotos des Projekts herunterladen (Strg+Umschalt+F)"));
    row->add_button(_photos_button, 4, 0);
    return bar;
}

QWidget* App::_build_preview_bar(QWidget* parent) {
    QFrame* bar = bordered_frame(parent, BG_PANEL);
    QHBoxLayout* h = add_row(bar, BG_PANEL, 14, 5);
    // The labels are created inside the row's area rather than in the bar; the layout knows the
    // area as its parent widget.
    QWidget* row = h->parentWidget();
    h->addWidget(label(row, QStringLiteral("VORSCHAU"), FG_SUB, BG_PANEL, ui_font(8, true)));
    h->addStretch(1);
    _lbl_info = label(row, QString(), ACCENT, BG_PANEL, UI_FONT());
    _lbl_info->setObjectName(QStringLiteral("preview_info"));
    h->addWidget(_lbl_info);
    return bar;
}

QWidget* App::_build_photo_strip(QWidget* parent) {
    QFrame* strip = bordered_frame(parent, BG_PANEL);
    QVBoxLayout* col = column_of(strip);
    col->addWidget(stripe(strip, BORDER, 1));

    QHBoxLayout* h = add_row(strip, BG_PANEL, 10, 4);
    h->setSpacing(0);
    QWidget* header = h->parentWidget();
    h->addWidget(label(header, QStringLiteral("SCAN-FOTOS"), FG_LABEL, BG_PANEL, ui_font(8, true)));
    _lbl_photo_count = label(header, QString(), FG_SUB, BG_PANEL, UI_FONT());
    _lbl_photo_count->setObjectName(QStringLiteral("photo_count"));
    _lbl_photo_count->setContentsMargins(8, 0, 8, 0);
    h->addWidget(_lbl_photo_count);
    h->addStretch(1);

    QWidget* canvas_area = plain_area(strip, BG_PANEL);
    auto* canvas_layout = new QVBoxLayout(canvas_area);
    canvas_layout->setContentsMargins(4, 0, 4, 4);
    _photo_canvas = new QScrollArea(canvas_area);
    _photo_canvas->setObjectName(QStringLiteral("photo_canvas"));
    _photo_canvas->setFrameShape(QFrame::NoFrame);
    _photo_canvas->setFocusPolicy(Qt::NoFocus);
    // The scroll bar is always shown, so the height left for the photos does not jump when their
    // number changes.
    _photo_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _photo_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not resize its content: the cells' layout sets that size itself, and a
    // strip with many photos has to grow wider than the view to be scrollable.
    _photo_canvas->setWidgetResizable(false);
    _photo_canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paint(_photo_canvas->viewport(), BG_CODE);
    _photo_inner = new QWidget;
    _photo_inner->setObjectName(QStringLiteral("photo_inner"));
    _photo_inner->setAttribute(Qt::WA_StyledBackground, true);
    auto* cells = new QHBoxLayout(_photo_inner);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    // The frame takes exactly its cells' size, so the scroll range always matches them.
    cells->setSizeConstraint(QLayout::SetFixedSize);
    // The layout is already in place here because Qt wants it set before setWidget. The call also
    // makes the scroll area the owner of _photo_inner, which was created without a parent.
    _photo_canvas->setWidget(_photo_inner);
    canvas_layout->addWidget(_photo_canvas);
    col->addWidget(canvas_area, 1);
    return strip;
}

QWidget* App::_build_status_bar(QWidget* parent) {
    QFrame* bar = bordered_frame(parent, BG_PANEL);
    _status = label(bar, QString(), FG_SUB, BG_PANEL, UI_FONT());
    _status->setObjectName(QStringLiteral("status"));
    _status->setContentsMargins(14, 4, 14, 4);
    _status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 8, 0);
    // The stretch lets the message take the whole line while the cancel button is hidden and give
    // up just the button's width when it appears.
    row->addWidget(_status, 1);
    _cancel_button = new QPushButton(QStringLiteral("Abbrechen"), bar);
    _cancel_button->setObjectName(QStringLiteral("cancel"));
    _cancel_button->hide();
    row->addWidget(_cancel_button);
    column_of(bar)->addLayout(row);
    return bar;
}

// Connects each control to its handler once, so it must run a single time and after both screens
// are built; a second run would call every handler twice per click.
void App::_bind() {
    for (QPushButton* cancel : {_cancel_button, _login_cancel_button}) {
        connect(cancel, &QPushButton::clicked, this, [] { cloud::request_cancel(); });
        add_cancel_button(cancel);
    }
    // Return in the name entry moves on to the password, and Return there signs in, just as the
    // button does.
    connect(_e_user, &QLineEdit::returnPressed, this, [this] { _e_pass->setFocus(Qt::OtherFocusReason); });
    connect(_e_pass, &QLineEdit::returnPressed, this, [this] { guarded("_login", [this] { _login(); }); });
    connect(_login_button, &QPushButton::clicked, this, [this] { guarded("_login", [this] { _login(); }); });
    connect(_logout_button, &QPushButton::clicked, this, [this] { guarded("_logout", [this] { _logout(); }); });
    // This signal also fires when code changes the selection, not just on a click or an arrow key,
    // so _on_proj_select() must cope with being called while no project is selected.
    connect(_lb_proj, &QListWidget::itemSelectionChanged, this,
            [this] { guarded("_on_proj_select", [this] { _on_proj_select(); }); });
    const auto choice = [this](QComboBox* combo, QString* var) {
        // The lambda copies both pointers because the parameters of choice are gone by the time
        // the signal fires. The variable is written before the refresh, so the preview is built
        // with the new choice. Picking the entry already shown refreshes as well.
        connect(combo, &QComboBox::activated, this, [this, combo, var] {
            *var = combo->currentText();
            guarded("_refresh_preview", [this] { _refresh_preview(); });
        });
    };
    choice(_format_choice, &_fmt_var);
    choice(_unit_choice, &_unit_var);
    choice(_id_format_choice, &_id_var);
    connect(_save_button, &QPushButton::clicked, this, [this] { guarded("_save", [this] { _save(); }); });
    connect(_photos_button, &QPushButton::clicked, this,
            [this] { guarded("_download_photos", [this] { _download_photos(); }); });

    // Each key works only while the control it stands for is shown and enabled: a
    // shortcut belongs to that widget.
    const auto key = [this](QWidget* owner, const QKeySequence& keys, const char* name, void (App::*handler)()) {
        auto* shortcut = new QShortcut(keys, owner);
        shortcut->setContext(Qt::WindowShortcut);
        // The connection keeps the pointer in name, not a copy of the text, so callers must pass a
        // string that lives as long as the window, such as a literal.
        connect(shortcut, &QShortcut::activated, this,
                [this, name, handler] { guarded(name, [&] { (this->*handler)(); }); });
    };
    key(_save_button, QKeySequence(Qt::CTRL | Qt::Key_S), "_save", &App::_save);
    key(_photos_button, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), "_download_photos", &App::_download_photos);
    // F5 belongs to the project list and so does nothing while the sign-in card is up and the list
    // is hidden.
    key(_lb_proj, QKeySequence(Qt::Key_F5), "_reload_projects", &App::_reload_projects);

    // textChanged reports typing as well as clear(), so emptying the field with Escape brings the
    // full list back through the same handler.
    connect(_proj_filter, &QLineEdit::textChanged, this,
            [this] { guarded("_filter_projects", [this] { _filter_projects(); }); });
    // Built without the key helper because it calls no App handler. Selecting the old text lets
    // the next typed letter replace it.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), _proj_filter);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        _proj_filter->setFocus(Qt::ShortcutFocusReason);
        _proj_filter->selectAll();
    });
    _proj_filter->installEventFilter(this);  // Escape empties it
}

// A resize of _root is acted on and then passed on, whereas Escape in the filter field ends here:
// returning true keeps the key from reaching the field or its parents. The type is checked before
// the cast, since just a KeyPress event is a QKeyEvent.
bool App::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _root && event->type() == QEvent::Resize) {
        _place_login_card();
    } else if (watched == _proj_filter && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        _proj_filter->clear();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Sizes the card to its current content and centres it in _root. With _root at 1100 × 740 and a
// card height of 240, the card lands at x = (1100 - 340) / 2 = 380 and y = (740 - 240) / 2 = 250.
// It runs at start, on each resize of _root and after each new message.
void App::_place_login_card() {
    if (_login_frame == nullptr || _root == nullptr) return;
    const int width = 340;
    // The message line may have just changed its number of lines, the cancel button come
    // or gone; the card's layout keeps the inner area's old height until that area asks anew.
    _login_err->parentWidget()->layout()->invalidate();
    _login_err->parentWidget()->updateGeometry();
    // A wrapping message makes the height depend on the width, so the layout is asked for the
    // height at 340 pixels; the plain size hint would assume some other width.
    const int height = _login_frame->hasHeightForWidth() ? _login_frame->heightForWidth(width)
                                                         : _login_frame->sizeHint().height();
    _login_frame->setGeometry((_root->width() - width) / 2, (_root->height() - height) / 2, width, height);
}

void App::_set_login_message(const QString& text, LoginMessage shown) {
    // A service's long reply must not push the entries and the button off the card.
    constexpr int kMaxLines = 3;
    // Measured with the label's own font and its 280-pixel limit, so the cut text breaks into the
    // same lines when it is drawn. The card is placed again afterwards because the number of lines
    // may have changed.
    _login_err->setText(shown == LoginMessage::whole
                            ? text
                            : elided_lines(text, _login_err->font(), _login_err->maximumWidth(), kMaxLines));
    _place_login_card();
}

void App::_flush_display() { flush_display(); }

// True with a non-empty user ID and a session holding a non-empty token. The order matters: each
// pointer or optional is tested before it is dereferenced.
bool App::_signed_in() const { return _uid && !_uid->isEmpty() && _session && !_session->current_id_token().empty(); }

}  // namespace user_export
