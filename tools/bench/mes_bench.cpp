// Measurement files beside plain references, in the same run: loading a file of a million
// sample lines against a one-pass reader of the same bytes (pieces, lines, std::from_chars
// into a sample list), and saving it against a std::to_chars writer of the same bytes (the
// same write to a new file and flush to the disk). Rounds alternate program and reference;
// the best and the median round of each and their ratios are printed, and the saved bytes
// are checked to be the same.
//   mes-bench [LINES] [ROUNDS]     (default 1000000 lines, 7 rounds)
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "drive/reset.h"
#include "model/global.h"
#include "monitor/mes_file.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// A recording as the recorder makes it: eight channels in turn, values of the drive (raw
// numbers over their divisor, so each has the decimals its channel shows).
std::vector<TMessPunkt> Recording(size_t n) {
  std::vector<TMessPunkt> s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto k = static_cast<uint8_t>(i % 8 + 1);
    const double t = static_cast<double>(i / 8) * 0.004;
    const double v = k <= 4 ? std::round(100000 * std::sin(t * 0.4 + k)) / 100 : static_cast<double>((i / 500) % 256);
    s.push_back({t, v, k});
  }
  return s;
}

std::array<TKanal, 9> Channels() {
  std::array<TKanal, 9> ch{};
  for (size_t k = 1; k <= 8; ++k) {
    ch[k].Aktiv = true;
    ch[k].PNum = static_cast<int32_t>(1600 + k);
    ch[k].Typ = "Signal " + std::to_string(k);
    ch[k].Bit = static_cast<uint8_t>(k <= 4 ? 0 : k - 4);
    ch[k].Flag = k <= 4 ? 0x20 : 0x00;
  }
  return ch;
}

// The reference reader: one walk, a piece at a time, each sample line's three numbers read
// in place.
size_t ReferenceRead(const std::string& path, std::vector<TMessPunkt>& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<char> piece(size_t{1} << 20);
  std::string carry;
  const auto take = [&](const char* b, const char* e) {
    if (e - b <= 5 || *b == '/' || *b == '@') return;
    TMessPunkt p;
    unsigned k = 0;
    auto r = std::from_chars(b, e, k);
    while (r.ptr < e && (*r.ptr == ';' || *r.ptr == ' ')) ++r.ptr;
    r = std::from_chars(r.ptr, e, p.Time);
    while (r.ptr < e && (*r.ptr == ';' || *r.ptr == ' ')) ++r.ptr;
    std::from_chars(r.ptr, e, p.Value);
    p.Kanal = static_cast<uint8_t>(k);
    out.push_back(p);
  };
  for (;;) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), f);
    if (got == 0) break;
    const char* p = piece.data();
    const char* const end = p + got;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) {
        carry.append(p, end);
        break;
      }
      const char* e = nl > p && nl[-1] == '\r' ? nl - 1 : nl;
      if (carry.empty()) {
        take(p, e);
      } else {
        carry.append(p, e);
        take(carry.data(), carry.data() + carry.size());
        carry.clear();
      }
      p = nl + 1;
    }
  }
  std::fclose(f);
  return out.size();
}

// The reference writer: the same bytes formed with std::to_chars, written to a new file and
// flushed to the disk, as the program's save does.
bool ReferenceWrite(const std::string& path, const std::string& head, const std::vector<TMessPunkt>& samples,
                    const std::array<TKanal, 9>& ch) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(size_t{1} << 16);
  bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
  char* at = block.data();
  for (const TMessPunkt& p : samples) {
    const int d = std::min(ch[p.Kanal].Flag >> 4, 3);
    at = std::to_chars(at, at + 4, unsigned{p.Kanal}).ptr;
    *at++ = ';';
    at = std::to_chars(at, at + 64, p.Time, std::chars_format::fixed, 3).ptr;
    *at++ = ';';
    if (d == 0) {
      at = std::to_chars(at, at + 64, p.Value, std::chars_format::fixed, 0).ptr;
    } else {
      char v[64];
      const char* e = std::to_chars(v, v + sizeof v, p.Value, std::chars_format::fixed, d).ptr;
      for (auto pad = 8 - (e - v); pad > 0; --pad) *at++ = ' ';
      at = std::copy(static_cast<const char*>(v), e, at);
    }
    *at++ = '\r';
    *at++ = '\n';
    if (at > block.data() + block.size() - 256) {
      ok = ok && ::write(fd, block.data(), static_cast<size_t>(at - block.data())) == at - block.data();
      at = block.data();
    }
  }
  ok = ok && ::write(fd, block.data(), static_cast<size_t>(at - block.data())) == at - block.data();
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

std::string ReadAll(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  const size_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  ResetGlobals();
  char folder[] = "/tmp/mes-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 2;
  const std::string ours = std::string(folder) + "/ours.MES", ref = std::string(folder) + "/ref.MES";
  const auto ch = Channels();
  const auto samples = Recording(lines);

  // The head as the program writes it; the reference writes the same head bytes.
  WriteMesFile(ours, ch, {}, '.');
  const std::string head = ReadAll(ours);

  std::vector<double> save, saveRef, load, loadRef;
  bool same = true;
  size_t loaded = 0, loadedRef = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t = Clock::now();
    std::string error;
    if (!WriteMesFile(ours, ch, samples, '.', &error)) {
      std::fprintf(stderr, "save failed: %s\n", error.c_str());
      return 1;
    }
    save.push_back(Ms(t));
    t = Clock::now();
    if (!ReferenceWrite(ref, head, samples, ch)) return 1;
    saveRef.push_back(Ms(t));
    if (r == 0) same = ReadAll(ours) == ReadAll(ref);

    t = Clock::now();
    MesFileData d;
    if (!ReadMesFile(ours, ch, d, &error)) {
      std::fprintf(stderr, "load failed: %s\n", error.c_str());
      return 1;
    }
    load.push_back(Ms(t));
    loaded = d.samples.size();
    d = {};
    std::vector<TMessPunkt> plain;
    t = Clock::now();
    loadedRef = ReferenceRead(ref, plain);
    loadRef.push_back(Ms(t));
  }
  std::remove(ours.c_str());
  std::remove(ref.c_str());
  ::rmdir(folder);

  // The best round of each shows the work itself on a machine busy with other things; the
  // median shows what a user meets.
  std::printf("measurement file of %zu sample lines, %d rounds, program and reference alternating\n", lines, rounds);
  std::printf("%-6s %-7s %12s %14s %8s %8s\n", "", "", "program ms", "reference ms", "ratio", "target");
  for (const auto& [name, ours, theirs] : {std::tuple{"load", &load, &loadRef}, std::tuple{"save", &save, &saveRef}}) {
    std::printf("%-6s %-7s %12.1f %14.1f %8.3f %8s\n", name, "best", Best(*ours), Best(*theirs), Best(*ours) / Best(*theirs), "1.2");
    std::printf("%-6s %-7s %12.1f %14.1f %8.3f\n", name, "median", Median(*ours), Median(*theirs), Median(*ours) / Median(*theirs));
  }
  std::printf("bytes saved the same as the reference's: %s; samples loaded %zu, by the reference %zu\n",
              same ? "yes" : "NO", loaded, loadedRef);
  return same && loaded == lines && loadedRef == lines ? 0 : 1;
}
