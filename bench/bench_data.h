// Where the benchmarks keep their generated data: $LT_BENCH_DATA (default
// /tmp/linktrawl-bench), so that ./bench.sh can time other tools on the same
// files and later runs need not generate them again.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace lt::bench {

inline std::filesystem::path DataDir() {
  const char* env = std::getenv("LT_BENCH_DATA");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp/linktrawl-bench");
}

// The generated file `name`, made by `make` when it is missing or shorter
// than minBytes.
inline std::filesystem::path Corpus(const char* name, std::uintmax_t minBytes,
                                    void (*make)(const std::filesystem::path&)) {
  const std::filesystem::path dir = DataDir();
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) ||
      std::filesystem::file_size(path, ec) < minBytes)
    make(path);
  return path;
}

// Reads a file once, untimed, so that the timed runs find it in the page
// cache as the other tools of ./bench.sh do.
inline void WarmUp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  while (in.read(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

}  // namespace lt::bench
