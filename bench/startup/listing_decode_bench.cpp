// Decoding a project listing of many small documents into a ProjectMap: the time per
// document must stay flat from 100 000 to 1.5 million documents (linear in the reply).
// Google Benchmark fits the complexity over the sizes and prints it as "BigO".

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "cloud/listing_reader.h"
#include "listing_maker.h"
#include "shared/records.h"

namespace {

const std::string& listing_of(int documents) {
    static std::map<int, std::string> made;
    auto it = made.find(documents);
    if (it == made.end()) it = made.emplace(documents, listing_maker::make_listing(documents, 0)).first;
    return it->second;
}

void decode_documents(benchmark::State& state) {
    const int documents = static_cast<int>(state.range(0));
    const std::string& reply = listing_of(documents);
    for (auto _ : state) {
        shared::ProjectMap projects;
        cloud::decode_listing_page(reply, projects);
        if (projects.size() != static_cast<std::size_t>(documents)) state.SkipWithError("documents lost");
        benchmark::DoNotOptimize(projects);
    }
    state.SetComplexityN(documents);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
    state.counters["seconds_per_document"] = benchmark::Counter(
        static_cast<double>(documents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(decode_documents)
    ->Arg(100'000)
    ->Arg(500'000)
    ->Arg(1'500'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
