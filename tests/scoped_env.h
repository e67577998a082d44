/*
 * Overrides an environment variable, then puts back its old value or its absence.
 */
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Not copied, so the string must outlive this object.
  const char* name_;
  std::optional<std::string> old_;
};
