#include "window/control_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/export_choice.h"
#include "window/control_row.h"
#include "window/flat_widgets.h"
#include "window/theme.h"

namespace user_export {
namespace {

QPushButton* button(QWidget* parent, const QString& text, const char* name, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    return b;
}

// The key works only while the button it stands for is shown and enabled: the shortcut
// belongs to it.
void add_key(QPushButton* owner, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, owner);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, owner, [owner] { Q_EMIT owner->clicked(); });
}

}  // namespace

ControlBar::ControlBar(ProjectBrowserModel& model, bool rc_ids_offered, QWidget* parent)
    : QFrame(parent), model_(model) {
    setObjectName(QStringLiteral("control_bar"));
    // Label, drop-down, label, drop-down, … at their natural widths from the left, with
    // the gaps of a grid row; the space after the last button stays empty.
    row_ = new ControlRow(this);
    paint(row_, BG_CARD);
    make_bordered(this, BG_CARD)->addWidget(row_);

    add_drop_down(QStringLiteral("ANZEIGE"), "format", &ExportChoice::format, 16);
    add_drop_down(QStringLiteral("EINHEIT"), "unit", &ExportChoice::unit, 8);
    add_drop_down(QStringLiteral("ID-FORMAT"), "id_format", &ExportChoice::id_format, 16)->setEnabled(rc_ids_offered);

    QPushButton* save = button(row_, QStringLiteral("Speichern…"), "save",
                               QStringLiteral("Vorschau als Datei speichern (Strg+S)"));
    row_->add_button(save, 4, 4);
    QPushButton* photos = button(row_, QStringLiteral("📷 Fotos…"), "photos",
                                 QStringLiteral("Alle Fotos des Projekts herunterladen (Strg+Umschalt+F)"));
    row_->add_button(photos, 4, 0);
    connect(save, &QPushButton::clicked, this, &ControlBar::save_requested);
    connect(photos, &QPushButton::clicked, this, &ControlBar::photos_requested);
    add_key(save, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_key(photos, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
}

// The control label, 12 characters wide, then the drop-down, `chars` wide, showing the
// model's value; a pick sets it.
template <class Value>
ChoiceBox* ControlBar::add_drop_down(const QString& label, const char* name, Value ExportChoice::*field, int chars) {
    row_->add_label(plain_label(row_, label, FG_LABEL, BG_CARD, ui_font(8, true)), 12);
    auto* box = new ChoiceBox(row_);
    box->addItems(labels_of<Value>());
    box->setEditable(false);
    box->setFont(UI_FONT());
    box->ensurePolished();
    box->setCurrentIndex(index_of(model_.choice().*field));
    row_->add_choice(box, chars, 4, 16);
    box->setObjectName(QString::fromLatin1(name));
    connect(box, &QComboBox::activated, this, [this, box, field] {
        ExportChoice choice = model_.choice();
        choice.*field = value_at<Value>(box->currentIndex());
        model_.set_choice(choice);
        Q_EMIT choice_picked();
    });
    return box;
}

}  // namespace user_export
