// SHA-1 throughput: the program's hashing in memory and of files, beside the
// system's sha1sum on the same file and OpenSSL's SHA1 when its library is
// installed (loaded at run time, so nothing is needed to build this).
#include "device/Sha1.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

std::string RandomBytes(std::size_t n) {
  std::mt19937_64 rng(42);
  std::string s(n, '\0');
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

// One file per size in the temp directory, removed at exit.
const std::string& FileOf(std::size_t size) {
  static std::string paths[2];
  std::string& p = paths[size > 65536 ? 1 : 0];
  if (p.empty()) {
    char t[] = "/tmp/odczyt-bench-sha1-XXXXXX";
    const int fd = mkstemp(t);
    const std::string bytes = RandomBytes(size);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::fprintf(stderr, "cannot write %s\n", t);
      std::exit(1);
    }
    close(fd);
    p = t;
    static struct Cleanup {
      ~Cleanup() {
        for (auto& q : paths)
          if (!q.empty()) unlink(q.c_str());
      }
    } cleanup;
  }
  return p;
}

void BM_Sha1Memory(benchmark::State& state) {
  const std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Sha1HexOfBytes(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetLabel(sha1::HasAcceleratedCompress() ? "SHA instructions" : "portable");
}
BENCHMARK(BM_Sha1Memory)->Arg(64 << 10)->Arg(16 << 20);

void BM_Sha1MemoryPortable(benchmark::State& state) {
  const std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  for (auto _ : state) {
    std::uint32_t s[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    sha1::CompressPortable(s, p, data.size() / 64);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha1MemoryPortable)->Arg(64 << 10)->Arg(16 << 20);

using OpenSslSha1 = unsigned char* (*)(const unsigned char*, std::size_t, unsigned char*);

OpenSslSha1 LoadOpenSsl() {
  for (const char* lib : {"libcrypto.so.3", "libcrypto.so"}) {
    if (void* h = dlopen(lib, RTLD_NOW | RTLD_LOCAL))
      return reinterpret_cast<OpenSslSha1>(dlsym(h, "SHA1"));
  }
  return nullptr;
}

void BM_OpenSslSha1Memory(benchmark::State& state) {
  static const OpenSslSha1 sha1 = LoadOpenSsl();
  if (!sha1) {
    state.SkipWithError("libcrypto not installed");
    return;
  }
  const std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  unsigned char md[20];
  for (auto _ : state) {
    sha1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenSslSha1Memory)->Arg(64 << 10)->Arg(16 << 20);

// Files as the program hashes them (whole file, from the page cache).
void BM_Sha1File(benchmark::State& state) {
  const std::string& path = FileOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Sha1HexOfFile(path));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha1File)->Arg(64 << 10)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The system's sha1sum on the same file; its time includes starting the
// process, which dominates at 64 KiB.
void BM_Sha1sumProcess(benchmark::State& state) {
  const std::string& path = FileOf(static_cast<std::size_t>(state.range(0)));
  const std::string cmd = "sha1sum '" + path + "'";
  for (auto _ : state) {
    FILE* f = popen(cmd.c_str(), "r");
    char buf[128];
    while (f && std::fgets(buf, sizeof buf, f)) {
    }
    if (!f || pclose(f) != 0) {
      state.SkipWithError("sha1sum failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha1sumProcess)
    ->Arg(64 << 10)
    ->Arg(16 << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// sha1sum's own hashing rate: one process over the 16 MiB file eight times,
// less one process over 64 KiB, cancels the start-up.
void BM_Sha1sumHashingOnly(benchmark::State& state) {
  std::string big = "sha1sum";
  for (int i = 0; i < 8; ++i) big += " '" + FileOf(16 << 20) + "'";
  big += " >/dev/null";
  const std::string small = "sha1sum '" + FileOf(64 << 10) + "' >/dev/null";
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(big.c_str()) != 0) state.SkipWithError("sha1sum failed");
    const auto t1 = std::chrono::steady_clock::now();
    if (std::system(small.c_str()) != 0) state.SkipWithError("sha1sum failed");
    const auto t2 = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>((t1 - t0) - (t2 - t1)).count();
    state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
  }
  state.SetBytesProcessed(state.iterations() * ((8 << 24) - (64 << 10)));
}
BENCHMARK(BM_Sha1sumHashingOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
