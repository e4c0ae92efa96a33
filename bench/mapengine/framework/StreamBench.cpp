// Varint and big-endian reads through the buffer stream against protobuf's CodedInputStream over
// the same bytes.
#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mapengine/framework/io/Stream.h"
#include "mapengine/framework/io/VarintEncoder.h"

namespace {

constexpr int kValues = 1 << 16;

// Coordinate deltas are mostly one or two bytes, with some longer ones.
const std::vector<unsigned char>& varintBytes() {
    static const std::vector<unsigned char> bytes = [] {
        std::mt19937 rng(42);
        VodizIva::VectorStream s;
        for (int i = 0; i < kValues; ++i) {
            int r = int(rng() % 100);
            int v = r < 60 ? int(rng() % 128) : r < 90 ? int(rng() % 16384) : int(rng());
            s.writeVarInt(v);
        }
        return std::vector<unsigned char>(s.data().begin(), s.data().end());
    }();
    return bytes;
}

const std::vector<unsigned char>& intBytes() {
    static const std::vector<unsigned char> bytes = [] {
        std::mt19937 rng(7);
        VodizIva::VectorStream s;
        for (int i = 0; i < kValues; ++i) s.writeInt(int(rng()));
        return std::vector<unsigned char>(s.data().begin(), s.data().end());
    }();
    return bytes;
}

void countBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

// Sums kValues numbers that `read` takes from the buffer stream over (a copy of) `source`.
template <typename Read>
void sumBufferStream(benchmark::State& state, const std::vector<unsigned char>& source, Read read) {
    auto bytes = source;
    VodizIva::BufferStream s;
    s.setBuffer(bytes.data(), int(bytes.size()), false);
    for (auto _ : state) {
        s.setPosition(0);
        uint32_t sum = 0;
        int v = 0;
        for (int i = 0; i < kValues; ++i) {
            read(s, v);
            sum += uint32_t(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    countBytes(state, bytes.size());
}

// Sums kValues numbers that `read` takes from a CodedInputStream over `bytes`.
template <typename Read>
void sumCodedInput(benchmark::State& state, const std::vector<unsigned char>& bytes, Read read) {
    for (auto _ : state) {
        google::protobuf::io::CodedInputStream in(bytes.data(), int(bytes.size()));
        uint32_t sum = 0;
        for (int i = 0; i < kValues; ++i) sum += read(in);
        benchmark::DoNotOptimize(sum);
    }
    countBytes(state, bytes.size());
}

void BM_VarintBufferStream(benchmark::State& state) {
    sumBufferStream(state, varintBytes(),
                    [](VodizIva::BufferStream& s, int& v) { s.readVarInt(v); });
}
BENCHMARK(BM_VarintBufferStream);

void BM_VarintCodedInputStream(benchmark::State& state) {
    sumCodedInput(state, varintBytes(), [](google::protobuf::io::CodedInputStream& in) {
        uint32_t v = 0;
        in.ReadVarint32(&v);
        return v;
    });
}
BENCHMARK(BM_VarintCodedInputStream);

void BM_BigEndianIntBufferStream(benchmark::State& state) {
    sumBufferStream(state, intBytes(), [](VodizIva::BufferStream& s, int& v) { s.readInt(v); });
}
BENCHMARK(BM_BigEndianIntBufferStream);

void BM_BigEndianIntCodedInputStream(benchmark::State& state) {
    sumCodedInput(state, intBytes(), [](google::protobuf::io::CodedInputStream& in) {
        uint32_t v = 0;
        in.ReadLittleEndian32(&v);
        return __builtin_bswap32(v);
    });
}
BENCHMARK(BM_BigEndianIntCodedInputStream);

}  // namespace
