// Local time is UTC while this lives (the previous TZ comes back after), so
// that date texts are the same on every machine.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace lt::testing {

class UtcZone {
 public:
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) {
      saved_ = tz;
      had_ = true;
    }
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  ~UtcZone() {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

}  // namespace lt::testing
