// Sets one hook of the stand-ins (core/standins/standin.h) for as long as
// the guard lives, and puts back what was there: a test fills the table
// instead of defining a stand-in's name itself.
#pragma once

template <class Fn>
class StandinHook {
  public:
    StandinHook(Fn& slot, Fn fn) : slot_(slot), old_(slot) { slot_ = fn; }
    ~StandinHook() { slot_ = old_; }
    StandinHook(const StandinHook&) = delete;
    StandinHook& operator=(const StandinHook&) = delete;

  private:
    Fn& slot_;
    Fn old_;
};
