// The preview's view: line spacing, wrapping at the right edge, scrolling to the last
// line, selecting and copying, a marked line, and the window's preview built in it.

#include <QClipboard>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextLayout>
#include <QtTest>
#include <cmath>
#include <optional>
#include <tuple>

#include "qt_test_program.h"
#include "window/preview_view.h"
#include "window/theme.h"

using namespace user_export;

class PreviewViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PreviewView> make_view(const QString& text, QSize size = QSize(400, 200)) {
        auto view = std::make_unique<PreviewView>();
        view->setFont(MONO_FONT());
        view->resize(size);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) qFatal("view not shown");
        view->setPlainText(text);
        return view;
    }

    // The height of `rows` rows of text in the view's font, without the gaps.
    static int rows_height(const PreviewView& view, int rows) {
        QTextLayout probe(QStringLiteral("x"), view.font(), view.viewport());
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(1000);
        const qreal row = line.height();
        probe.endLayout();
        return static_cast<int>(std::ceil(rows * row));
    }

private Q_SLOTS:
    // Every line, wrapped or not, has 2 pixels of extra space above and below it.
    void lines_have_two_pixels_above_and_below() {
        const QString wide(500, QLatin1Char('x'));
        auto view = make_view(QStringLiteral("eins\n\n") + wide);
        QCOMPARE(view->lineCount(), 3);
        QCOMPARE(view->lineHeight(0), rows_height(*view, 1) + 2 + 2);
        QCOMPARE(view->lineHeight(1), view->lineHeight(0));
        // Broken between characters at the right edge: as many rows as the width needs.
        const qreal char_width = QFontMetricsF(view->font(), view->viewport()).horizontalAdvance(QLatin1Char('x'));
        const int per_row = static_cast<int>(view->viewport()->width() / char_width);
        const int rows = (500 + per_row - 1) / per_row;
        QVERIFY(rows > 1);
        QCOMPARE(view->lineHeight(2), rows_height(*view, rows) + 2 + 2);

        // Narrower, more rows: the layout follows the width.
        view->resize(250, 200);
        QCoreApplication::processEvents();
        QVERIFY(view->lineHeight(2) > rows_height(*view, rows) + 2 + 2);
    }

    // A marked line lies on a band of the accent, dimmed over the view's background; a view
    // that is hidden scrolls to it once shown, a line in view is not scrolled to, and a new
    // text takes the mark away.
    void marks_a_line_and_scrolls_to_it() {
        QStringList lines;
        for (int i = 0; i < 200; ++i) lines << QStringLiteral("Zeile %1").arg(i);
        auto view = make_view(lines.join(QLatin1Char('\n')));
        QScrollBar* bar = view->verticalScrollBar();
        view->mark_line(3);
        QCOMPARE(bar->value(), 0);  // in view already
        view->hide();
        view->mark_line(150);
        QCOMPARE(bar->value(), 0);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(bar->value() > 100 && bar->value() <= 150);
        QCOMPARE(view->marked_line(), std::optional<int>(150));

        // The band, at the right end of the line where no text is, and the background below.
        const QImage image = view->viewport()->grab().toImage();
        const int top = (150 - bar->value()) * view->lineHeight(0);
        const auto pixel = [&](int y) {
            return image.pixelColor(image.width() - 4, int(y * image.devicePixelRatio()));
        };
        const QColor accent(ACCENT), background(BG_CODE), band = pixel(top + view->lineHeight(0) / 2);
        for (const auto& [got, under, over] : {std::tuple{band.red(), background.red(), accent.red()},
                                               std::tuple{band.green(), background.green(), accent.green()},
                                               std::tuple{band.blue(), background.blue(), accent.blue()}}) {
            QVERIFY2(std::min(under, over) <= got && got <= std::max(under, over) && got != under,
                     qPrintable(band.name()));
        }
        QCOMPARE(pixel(top + view->lineHeight(0) * 3 / 2), background);

        view->mark_line(200);  // past the last line: none
        QCOMPARE(view->marked_line(), std::nullopt);
        view->mark_line(5);
        view->setPlainText(QStringLiteral("neu"));
        QCOMPARE(view->marked_line(), std::nullopt);
    }

    // The last page ends with the last line whole; a new text starts at its first line.
    void scrolls_to_the_last_line_and_back() {
        QStringList lines;
        for (int i = 0; i < 100'000; ++i) lines << QStringLiteral("Zeile %1").arg(i);
        auto view = make_view(lines.join(QLatin1Char('\n')));
        QCOMPARE(view->lineCount(), 100'000);
        QScrollBar* bar = view->verticalScrollBar();
        const int fitting = view->viewport()->height() / view->lineHeight(0);
        QCOMPARE(bar->maximum(), 100'000 - fitting);
        bar->setValue(bar->maximum());
        view->setPlainText(QStringLiteral("kurz"));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->maximum(), 0);
    }

    void selects_and_copies() {
        const QString text = QStringLiteral("ID        X\n101  1.2500\n102  -3.0000");
        auto view = make_view(text);
        QCOMPARE(view->toPlainText(), text);
        QCOMPARE(view->selectedText(), QString());

        QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        // A drag from the start of the second line into the third selects across the break.
        const int row = view->lineHeight(0);
        const qreal char_width = QFontMetricsF(view->font(), view->viewport()).horizontalAdvance(QLatin1Char('x'));
        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(0, row + row / 2));
        QMouseEvent move(QEvent::MouseMove, QPointF(3.5 * char_width, 2 * row + row / 2),
                         port->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &move);
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(int(3.5 * char_width), 2 * row + row / 2));
        QCOMPARE(view->selectedText(), QStringLiteral("101  1.2500\n102"));

        // Double-click takes the number under the pointer whole.
        QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(int(7 * char_width), row + row / 2));
        QCOMPARE(view->selectedText(), QStringLiteral("1.2500"));

        view->setPlainText(QStringLiteral("neu"));
        QCOMPARE(view->selectedText(), QString());
    }
};

QT_TEST_IN_PROGRAM(PreviewViewTest);
#include "preview_view_test.moc"
