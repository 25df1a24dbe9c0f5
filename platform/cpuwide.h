#pragma once
// Whether the processor runs AVX2 code: code built for it (with
// [[gnu::target("avx2")]]) is called only where it does.

#if defined(__GNUC__) && defined(__x86_64__)
inline bool cpu_runs_avx2()
{
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
}
#else
inline bool cpu_runs_avx2() { return false; }
#endif
