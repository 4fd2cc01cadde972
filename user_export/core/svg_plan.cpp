/*
 * Writes the plan as SVG text. plan_svg opens the document and a group with the shared font, lets
 * draw_plan_page draw through an SvgDrawing, then closes the group and takes the bytes. Drawing
 * calls append to a small string, which points() empties into the byte array whenever it outgrows
 * the piece size and take() empties one last time. Lines, boxes and text are written in page
 * coordinates; points are written in plan coordinates relative to an origin, and their group's
 * matrix puts them on the page.
 */
#include "core/svg_plan.h"

#include <charconv>
#include <string>

#include "core/plan_page.h"
#include "shared/number_format.h"
#include "shared/utf8.h"

namespace user_export {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::size_t kPieceSize = 1 << 16;

// `text` as XML character data or attribute value: markup characters as references,
// characters XML does not allow (controls, U+FFFE, U+FFFF, broken UTF-8) as U+FFFD.
void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = shared::utf8::sequence_length(text, at);
        // A length of 0 marks a broken sequence: one byte is consumed and replaced, so the loop
        // always moves on and picks up again at the next byte.
        const std::string_view character = text.substr(at, length == 0 ? 1 : length);
        at += character.size();
        const auto c = static_cast<unsigned char>(character[0]);
        if (length == 0 || character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF") {
            out += kReplacement;
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c == '\t' || c == '\n' || c == '\r') {
            // A parser would turn a raw tab or line break in an attribute into a space; a numeric
            // reference survives.
            out += "&#" + std::to_string(c) + ';';  // kept exactly, also in an attribute
        } else if (c < 0x20) {
            out += kReplacement;
        } else {
            out += character;
        }
    }
}

// The shortest decimal that reads back as `v` (a transform's factors span many decades).
void append_exact(std::string& out, double v) {
    // The shortest form of a double takes at most 24 characters, so 32 always suffice. to_chars
    // writes no terminating zero; the returned end sets the length.
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void append_page(std::string& out, double v) { append_page_number(out, v); }

// The file grows in a QByteArray from pieces written to a small buffer, so that the text
// of a large plan is held once, not also as a copy.
class SvgDrawing : public PlanDrawing {
public:
    explicit SvgDrawing(std::size_t expected) { file_.reserve(qsizetype(expected)); }

    std::string out;  // the piece being written
    QByteArray take() {
        // The last piece is still in `out`. The array is then moved away, so the drawing is
        // finished after this call.
        flush();
        return std::move(file_);
    }
    void flush() {
        file_.append(out.data(), qsizetype(out.size()));
        out.clear();
    }

    void line(QPointF from, QPointF to, double width, bool dashed) override;
    void rectangle(const QRectF& rect, double width) override;
    void text(QPointF at, double size, bool bold, const QString& text) override;
    void points(const SitePlan& plan, const PagePlacement& placement) override;

private:
    // The finished pieces; the text so far is this followed by `out`.
    QByteArray file_;
    void centre(double cx, double cy);
    void point(const SitePlan& plan, const PlanPoint& point, const PagePlacement& placement, double unit_per_pt);
};

void SvgDrawing::line(QPointF from, QPointF to, double width, bool dashed) {
    out += "<line x1=\"";
    append_page(out, from.x());
    out += "\" y1=\"";
    append_page(out, from.y());
    out += "\" x2=\"";
    append_page(out, to.x());
    out += "\" y2=\"";
    append_page(out, to.y());
    out += "\" stroke=\"#000000\" stroke-width=\"";
    append_page(out, width);
    out += dashed ? "\" stroke-dasharray=\"1.5 1.5\"/>\n" : "\"/>\n";
}

void SvgDrawing::rectangle(const QRectF& rect, double width) {
    out += "<rect x=\"";
    append_page(out, rect.x());
    out += "\" y=\"";
    append_page(out, rect.y());
    out += "\" width=\"";
    append_page(out, rect.width());
    out += "\" height=\"";
    append_page(out, rect.height());
    out += "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"";
    append_page(out, width);
    out += "\"/>\n";
}

void SvgDrawing::text(QPointF at, double size, bool bold, const QString& text) {
    out += "<text x=\"";
    append_page(out, at.x());
    out += "\" y=\"";
    append_page(out, at.y());
    out += "\" font-size=\"";
    append_page(out, size);
    out += bold ? "\" font-weight=\"bold\">" : "\">";
    append_escaped(out, text.toStdString());
    out += "</text>\n";
}

// ` cx="…" cy="…" r="`: the centre in plan units from the origin, the radius to follow.
void SvgDrawing::centre(double cx, double cy) {
    out += " cx=\"";
    shared::append_fixed(out, cx, 4);
    out += "\" cy=\"";
    shared::append_fixed(out, cy, 4);
    out += "\" r=\"";
}

void SvgDrawing::point(const SitePlan& plan, const PlanPoint& point, const PagePlacement& placement,
                       double unit_per_pt) {
    const double cx = plan_right(plan, point) - placement.origin_right;
    const double cy = plan_up(plan, point) - placement.origin_up;
    out += "<circle class=\"punkt\" data-id=\"";
    append_escaped(out, point.id);
    out += '"';
    centre(cx, cy);
    // The group's matrix multiplies lengths by the scale, so radii and stroke widths are divided
    // by it beforehand. At scale 0.5, a 0.8 stroke is written as 1.6 and appears as 0.8 on the
    // page.
    append_exact(out, kDotRadius * unit_per_pt);
    out += "\"/>\n";
    if (!point.far) return;
    // Without its own fill of none, the ring would inherit the group's black and become a solid
    // disc.
    out += "<circle class=\"abseits\"";
    centre(cx, cy);
    append_exact(out, kFarRingRadius * unit_per_pt);
    out += "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"";
    append_exact(out, 0.8 * unit_per_pt);
    out += "\"/>\n";
}

void SvgDrawing::points(const SitePlan& plan, const PagePlacement& placement) {
    const double scale = placement.viewport.scale;
    const QPointF origin = placement.to_page(placement.origin_right, placement.origin_up);
    out += "<g class=\"punkte\" data-ursprung=\"";
    append_exact(out, placement.origin_right);
    out += ' ';
    append_exact(out, placement.origin_up);
    out += "\" fill=\"#000000\" transform=\"matrix(";
    // Page x is scale * cx + origin x, and page y is origin y - scale * cy, because cy counts
    // upwards while SVG's y runs down. With scale 2 and the origin at (100, 150), the centre (10,
    // 5) lands at (120, 140).
    for (const double v : {scale, 0.0, 0.0, -scale, origin.x(), origin.y()}) {
        append_exact(out, v);
        out += ' ';
    }
    // Overwrites the space left after the last factor.
    out.back() = ')';
    out += "\">\n";
    for (const PlanPoint& p : plan.points) {
        point(plan, p, placement, 1 / scale);
        if (out.size() > kPieceSize) flush();
    }
    out += "</g>\n";
}

}  // namespace

QByteArray plan_svg(const SitePlan& plan) {
    // An estimate that only spares regrowing: 1000 points reserve 114,096 bytes, and a longer text
    // still fits.
    SvgDrawing drawing(4096 + plan.points.size() * 110);
    drawing.out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"297mm\" height=\"210mm\" viewBox=\"0 0 ";
    append_page(drawing.out, kPageWidth);
    drawing.out += ' ';
    append_page(drawing.out, kPageHeight);
    drawing.out += "\">\n<title>Lageplan ";
    append_escaped(drawing.out, plan.project);
    drawing.out +=
        "</title>\n<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        "<g font-family=\"Helvetica, Arial, sans-serif\" fill=\"#000000\">\n";
    draw_plan_page(plan, drawing);
    drawing.out += "</g>\n</svg>\n";
    return drawing.take();
}

}  // namespace user_export
