#include "core/pdf_plan.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/helvetica_metrics.h"
#include "core/plan_page.h"

namespace user_export {
namespace {

// A quarter circle as a cubic Bézier curve: its control points lie this fraction of the
// radius from the ends.
constexpr double kBezierCircle = 0.5523;

void append_number(std::string& out, double v) {
    append_page_number(out, v);  // PDF numbers have no exponent
    out += ' ';
}

// A PDF string literal: parentheses and backslashes escaped, the bytes as they are.
void append_string(std::string& out, const QByteArray& bytes) {
    out += '(';
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    out += ')';
}

class PdfDrawing : public PlanDrawing {
public:
    std::string content;

    void line(QPointF from, QPointF to, double width, bool dashed) override;
    void rectangle(const QRectF& rect, double width) override;
    void text(QPointF at, double size, bool bold, const QString& text) override;
    void points(const SitePlan& plan, const PagePlacement& placement) override;

private:
    // A page position, with PDF's y running up from the bottom edge.
    void point(double x, double y) {
        append_number(content, x);
        append_number(content, kPageHeight - y);
    }
    void circle(QPointF centre, double radius);
};

void PdfDrawing::line(QPointF from, QPointF to, double width, bool dashed) {
    append_number(content, width);
    content += dashed ? "w [1.5 1.5] 0 d " : "w [] 0 d ";
    point(from.x(), from.y());
    content += "m ";
    point(to.x(), to.y());
    content += "l S\n";
}

void PdfDrawing::rectangle(const QRectF& rect, double width) {
    append_number(content, width);
    content += "w [] 0 d ";
    point(rect.left(), rect.bottom());
    append_number(content, rect.width());
    append_number(content, rect.height());
    content += "re S\n";
}

void PdfDrawing::text(QPointF at, double size, bool bold, const QString& text) {
    content += bold ? "BT /F2 " : "BT /F1 ";
    append_number(content, size);
    content += "Tf ";
    point(at.x(), at.y());
    content += "Td ";
    append_string(content, to_win_ansi(text));
    content += " Tj ET\n";
}

// A closed circle of four curves, to be filled or stroked.
void PdfDrawing::circle(QPointF c, double r) {
    const double k = kBezierCircle * r;
    point(c.x() + r, c.y());
    content += "m ";
    const double curves[4][6] = {
        {r, -k, k, -r, 0, -r}, {-k, -r, -r, -k, -r, 0}, {-r, k, -k, r, 0, r}, {k, r, r, k, r, 0}};
    for (const auto& curve : curves) {
        for (int i = 0; i < 6; i += 2) point(c.x() + curve[i], c.y() + curve[i + 1]);
        content += "c ";
    }
    content += "h\n";
}

// A dot is a line of no length stroked with round caps, which PDF paints as a filled
// circle of the line's width: a dot in a dozen bytes.
void PdfDrawing::points(const SitePlan& plan, const PagePlacement& placement) {
    content += "0 G 1 J [] 0 d ";
    append_number(content, 2 * kDotRadius);
    content += "w\n";
    for (const PlanPoint& p : plan.points) {
        const QPointF dot = placement.to_page(plan_right(plan, p), plan_up(plan, p));
        point(dot.x(), dot.y());
        content += "m ";
        point(dot.x(), dot.y());
        content += "l\n";
    }
    content += "S 0 J\n";
    if (plan.far_points.empty()) return;
    content += "0.8 w\n";
    for (std::size_t index : plan.far_points) {
        const PlanPoint& p = plan.points[index];
        circle(placement.to_page(plan_right(plan, p), plan_up(plan, p)), kFarRingRadius);
    }
    content += "S\n";
}

// A text for the document's information: UTF-16BE with its byte-order mark, in hex.
std::string info_text(const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    for (QChar c : text) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c.unicode() >> shift) & 0xF];
    }
    return out + '>';
}

std::string page_object() {
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    append_number(page, kPageWidth);
    append_number(page, kPageHeight);
    page += "] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>";
    return page;
}

// A cross-reference entry: the offset in ten digits, generation 0, in use; 20 bytes.
std::string xref_entry(std::size_t offset) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, offset).ptr;
    std::string entry(10 - std::size_t(end - digits), '0');
    entry.append(digits, std::size_t(end - digits));
    return entry + " 00000 n \n";
}

// The objects 1 to 7 and the cross-reference table that finds them.
QByteArray assemble(const std::vector<std::string>& objects) {
    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) file += xref_entry(offset);
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 7 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return QByteArray(file.data(), qsizetype(file.size()));
}

}  // namespace

QByteArray plan_pdf(const SitePlan& plan) {
    PdfDrawing drawing;
    drawing.content.reserve(4096 + plan.points.size() * 32);
    draw_plan_page(plan, drawing);
    // qCompress puts the length before the zlib stream, which FlateDecode reads.
    const QByteArray packed =
        qCompress(reinterpret_cast<const uchar*>(drawing.content.data()), qsizetype(drawing.content.size())).mid(4);
    drawing.content = {};

    std::string stream = "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n";
    stream.append(packed.constData(), std::size_t(packed.size()));
    stream += "\nendstream";
    const QString title = QStringLiteral("Lageplan ") +
                          QString::fromUtf8(plan.project.data(), qsizetype(plan.project.size()));
    return assemble({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page_object(),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        stream,
        "<< /Title " + info_text(title) + " /Creator (Kontrollziele - Benutzer Export) >>",
    });
}

}  // namespace user_export
