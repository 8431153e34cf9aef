#pragma once
// Measuring hook for bench/loop_bench.sh. When CRV44_BENCH_STATS names a file,
// the program skips the start-up dialog with the quality CRV44_BENCH_QUALITY
// (0..3, default 0), sets the view (CRV44_BENCH_VIEW=cockpit|outside) and, with
// CRV44_BENCH_NIGHT=1, the approach end by night with every light group on
// (Ctrl+6) from that view; it counts ticks and
// frames that reach the window for CRV44_BENCH_SECONDS (default 20) after
// CRV44_BENCH_WARMUP seconds (default 3), then writes the figures and quits.
// Unset, every call below tests one pointer and returns.
class TSceneManager;
struct TBenchStats;

extern TBenchStats* g_pBench;

// Reads the environment once; true when the hook is on.
bool BenchFromEnvironment();
int BenchQuality();
// The Start button's moment, and the state asked for once start-up is done.
void BenchStartPressed();
void BenchStarted(TSceneManager* pSM);
void BenchTickBegin();
void BenchTickEnd(TSceneManager* pSM);
// A frame was copied into the view's window; the window painted.
void BenchFramePresented();
void BenchFramePainted();
