// Renders a 100 000-row project as text report and as CSV: every field present, RC
// labels on, coordinates converted from m to mm. Reports the time per render and the
// peak heap a render needs against the size of the text it returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

#include "heap_counter.h"
#include "shared/csv_export.h"
#include "shared/rc_mapping.h"
#include "shared/records.h"
#include "shared/text_report.h"

namespace {

constexpr int kRows = 100'000;

// "36h11:" and the RC number in upper-case hex, at least three digits.
std::string rc_label(int rc_number) {
    char hex[16];
    char* end = std::to_chars(hex, hex + sizeof hex, rc_number, 16).ptr;
    std::string label = "36h11:";
    if (end - hex < 3) label.append(static_cast<std::size_t>(3 - (end - hex)), '0');
    for (char* c = hex; c != end; ++c) label += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return label;
}

struct Workload {
    shared::ProjectMap projects;
    shared::RcMapping mapping;
};

const Workload& workload() {
    static const Workload w = [] {
        Workload w;
        shared::ProjectRecord record;
        // the unit stays the default "m"
        record.updated = "2025-03-01T10:00:00Z";
        record.rows.reserve(kRows);
        // A fixed linear congruential sequence: the same digits in every run.
        std::uint64_t state = 12345;
        auto next = [&state](double scale) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0 * scale;
        };
        for (int i = 1; i <= kRows; ++i) {
            shared::PointRow row;
            row.id = std::to_string(i);
            row.x = next(1000.0) - 500.0;
            row.y = next(1000.0) - 500.0;
            row.z = next(50.0) - 10.0;
            row.lat = shared::FieldValue::number(47.0 + next(2.0));
            row.lon = shared::FieldValue::number(11.0 + next(2.0));
            row.alt = shared::FieldValue::number(400.0 + next(200.0));
            row.family = shared::FieldValue::text("tag36h11");
            record.rows.push_back(std::move(row));
            w.mapping[i] = rc_label(i + 26);
        }
        w.projects.insert_or_assign("Benchmark", std::move(record));
        return w;
    }();
    return w;
}

template <class Render>
void run(benchmark::State& state, Render render) {
    const Workload& w = workload();
    std::size_t output_bytes = 0;
    std::size_t peak_bytes = 0;
    for (auto _ : state) {
        std::size_t before = heap_counter::current_bytes();
        heap_counter::reset_peak();
        std::string text = render(w);
        benchmark::DoNotOptimize(text.data());
        peak_bytes = std::max(peak_bytes, heap_counter::peak_bytes() - before);
        output_bytes = text.size();
    }
    state.counters["output_MB"] = static_cast<double>(output_bytes) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak_bytes) / 1e6;
    state.counters["peak_per_output"] = static_cast<double>(peak_bytes) / static_cast<double>(output_bytes);
}

void BM_TextReport(benchmark::State& state) {
    run(state, [](const Workload& w) { return shared::build_txt_content("benchmark", w.projects, "mm", &w.mapping); });
}

void BM_Csv(benchmark::State& state) {
    run(state, [](const Workload& w) { return shared::build_csv_content(w.projects, "mm", &w.mapping); });
}

}  // namespace

BENCHMARK(BM_TextReport)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
