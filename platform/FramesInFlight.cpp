/*
 * Keeps the state of the one or two frames between drawing and read-back: two queue slots, oldest
 * first, a count, the drawing context's target, and drawing and reading flags. Tick derives the
 * loop's next action from the count alone. The view's steps run in order: DropNewest where
 * MustDrawOver, DrawOn, then DrawnAlone or DrawnHeld; later BeginRead, optionally
 * DrawingContextReads and HandedOver, then EndRead. Each step asserts its preconditions, and most
 * end with Check, which asserts every invariant.
 */
#include "platform/FramesInFlight.h"

#include "platform/System.h"

TFramesInFlight::TFramesInFlight(int nTargets, bool bFences) : m_nTargets(nTargets), m_bFences(bFences) {
  // NextTarget picks the other target as 1 - target, which works only for targets 0 and 1.
  KX_ASSERT(nTargets == 1 || nTargets == 2);
}

TFramesInFlight::TagStep TFramesInFlight::Tick(bool bFrameDue, bool bOldestDone) const {
  // Ticks come only between the view's calls, never inside a draw or a read.
  KX_ASSERT(!m_bReading && !m_bDrawing);
  TagStep s;
  switch (m_nQueued) {
    case 0:
      s.Start = bFrameDue;
      break;
    case 1:
      // One target: the due frame would be drawn over this one.
      s.Show = bOldestDone || (bFrameDue && m_nTargets == 1);
      s.Start = bFrameDue;
      break;
    default:
      // Both targets taken: the due frame waits for a tick with room.
      s.Show = bOldestDone;
      break;
  }
  return s;
}

const TFramesInFlight::TagFrame& TFramesInFlight::Frame(int i) const {
  KX_ASSERT(i >= 0 && size_t(i) < m_nQueued);
  return m_Queue[i];
}

TFramesInFlight::TagFrame TFramesInFlight::DropNewest() {
  KX_ASSERT(MustDrawOver() && !m_bReading);
  m_bDrawing = true;
  const TagFrame f = m_Queue[--m_nQueued];
  // Clears the freed slot, so no stale fence stays behind the count.
  m_Queue[m_nQueued] = TagFrame();
  Check();
  return f;
}

void TFramesInFlight::DrawOn(int target) {
  KX_ASSERT(!MustDrawOver() && !m_bReading);
  // The target is the current draw target when nothing is queued, otherwise the target the oldest
  // frame does not use.
  KX_ASSERT(target == NextTarget());
  m_bDrawing = true;
  m_nDrawTarget = target;
  Check();
}

void TFramesInFlight::DrawnAlone(void* fence) {
  KX_ASSERT(m_bDrawing && m_nQueued == 0);
  m_bDrawing = false;
  m_Queue[m_nQueued++] = TagFrame{m_nDrawTarget, fence, true};
  Check();
}

void TFramesInFlight::DrawnHeld() {
  KX_ASSERT(m_bDrawing && m_nQueued == 1 && m_nTargets == 2);
  m_bDrawing = false;
  // Held frames have no fence yet; HandedOver supplies one.
  m_Queue[m_nQueued++] = TagFrame{m_nDrawTarget, nullptr, false};
  Check();
}

void TFramesInFlight::HandedOver(void* fence) {
  KX_ASSERT(NewestHeld());
  TagFrame& f = m_Queue[m_nQueued - 1];
  f.Fence = fence;
  f.Handed = true;
  Check();
}

TFramesInFlight::TagFrame TFramesInFlight::BeginRead() {
  KX_ASSERT(m_nQueued > 0 && !m_bReading && !m_bDrawing);
  const TagFrame f = m_Queue[0];
  // Shifts the newer frame into slot 0 and clears slot 1, so a held newer frame becomes the only
  // one queued.
  m_Queue[0] = m_Queue[1];
  m_Queue[1] = TagFrame();
  --m_nQueued;
  // Must be set before Check, which allows the remaining frame to be held only while reading.
  m_bReading = true;
  Check();
  return f;
}

void TFramesInFlight::DrawingContextReads(int target) {
  KX_ASSERT(m_bReading && !NewestHeld());
  // No Check here: while reading, the draw target may differ from the newest frame's target.
  m_nDrawTarget = target;
}

void TFramesInFlight::EndRead() {
  KX_ASSERT(m_bReading);
  m_bReading = false;
  // The drawing context goes back to the newest frame's target.
  if (m_nQueued > 0) m_nDrawTarget = m_Queue[m_nQueued - 1].Target;
  Check();
}

void TFramesInFlight::Check() const {
  KX_ASSERT(m_nQueued <= size_t(m_nTargets));
  for (size_t i = 0; i < m_nQueued; ++i) {
    const TagFrame& f = m_Queue[i];
    KX_ASSERT(f.Target >= 0 && f.Target < m_nTargets);
    // Held: the newer of two, or the one left while the older is read.
    KX_ASSERT(f.Handed || (i + 1 == m_nQueued && (m_nQueued == 2 || m_bReading)));
    KX_ASSERT(!f.Handed || !m_bFences || f.Fence);
  }
  KX_ASSERT(m_nQueued < 2 || m_Queue[0].Target != m_Queue[1].Target);
  KX_ASSERT(!m_bDrawing || !m_bReading);
  // Outside drawing and reading, the context must sit on the newest frame's target.
  KX_ASSERT(m_nQueued == 0 || m_bDrawing || m_bReading || m_nDrawTarget == m_Queue[m_nQueued - 1].Target);
}
