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

void BM_VarintBufferStream(benchmark::State& state) {
    auto bytes = varintBytes();
    VodizIva::BufferStream s;
    s.setBuffer(bytes.data(), int(bytes.size()), false);
    for (auto _ : state) {
        s.setPosition(0);
        uint32_t sum = 0;
        int v = 0;
        for (int i = 0; i < kValues; ++i) {
            s.readVarInt(v);
            sum += uint32_t(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_VarintBufferStream);

void BM_VarintCodedInputStream(benchmark::State& state) {
    const auto& bytes = varintBytes();
    for (auto _ : state) {
        google::protobuf::io::CodedInputStream in(bytes.data(), int(bytes.size()));
        uint32_t sum = 0;
        uint32_t v = 0;
        for (int i = 0; i < kValues; ++i) {
            in.ReadVarint32(&v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_VarintCodedInputStream);

void BM_BigEndianIntBufferStream(benchmark::State& state) {
    auto bytes = intBytes();
    VodizIva::BufferStream s;
    s.setBuffer(bytes.data(), int(bytes.size()), false);
    for (auto _ : state) {
        s.setPosition(0);
        uint32_t sum = 0;
        int v = 0;
        for (int i = 0; i < kValues; ++i) {
            s.readInt(v);
            sum += uint32_t(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_BigEndianIntBufferStream);

void BM_BigEndianIntCodedInputStream(benchmark::State& state) {
    const auto& bytes = intBytes();
    for (auto _ : state) {
        google::protobuf::io::CodedInputStream in(bytes.data(), int(bytes.size()));
        uint32_t sum = 0;
        uint32_t v = 0;
        for (int i = 0; i < kValues; ++i) {
            in.ReadLittleEndian32(&v);
            sum += __builtin_bswap32(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_BigEndianIntCodedInputStream);

}  // namespace
