#pragma once
// The frames between the scene pass and the window, kept in one place: the
// view draws them and reads them back, the 3-D view form shows them, and the
// loop's tick and the form's millisecond poll ask this what to do next.
//
// A frame is queued from its scene pass until it is read back, oldest first.
// It is handed over once flushed to the rasteriser's threads with a fence;
// until then it is held. States, outside the view's own calls:
//   Idle      nothing queued.
//   InFlight  one frame, handed over; the rasteriser may still be drawing it.
//             The form's poll runs here and in Held, to show it once done.
//   Held      two frames (two targets only): the older handed over, the newer
//             drawn and held back until the older is read, so that read waits
//             for the older alone.
// and, within one call of the view:
//   Drawing   the next frame's target is chosen (the newest frame dropped to
//             be drawn over where every target holds one) and it is drawn.
//   Reading   the oldest frame has left the queue and is being read; a frame
//             held behind it is handed over as the read ends.
// Invariants, checked after every step (a broken one is a fatal assertion):
//   - frames queued: none up to one per target;
//   - a frame is held only as the newer of two queued, or as the one left
//     while the older is read: outside a read the oldest is handed over;
//   - two queued frames lie on different targets;
//   - the drawing context's target is the newest frame's, except while the
//     next one is drawn, or while that context itself reads an older frame
//     (where no reading context could be made current);
//   - where the context has fences, a frame handed over has one.
#include <cstddef>

class TFramesInFlight {
 public:
  struct TagFrame {
    int Target = 0;
    void* Fence = nullptr;  // where the context has fences
    bool Handed = false;    // flushed to the rasteriser
  };
  // What the loop does with the frames now: show the oldest (read back,
  // waiting for the rasteriser if it is not done), then start a new one.
  struct TagStep {
    bool Show = false;
    bool Start = false;
  };

  explicit TFramesInFlight(int nTargets = 1, bool bFences = false);

  // The loop's tick, a frame due or not: an oldest frame the rasteriser has
  // finished is shown; where one target holds it still, a due frame has it
  // shown first all the same; while both targets hold frames none starts.
  TagStep Tick(bool bFrameDue, bool bOldestDone) const;
  // The poll between ticks: shows the oldest frame once it is done.
  bool Poll(bool bOldestDone) const { return Tick(false, bOldestDone).Show; }

  int Targets() const { return m_nTargets; }
  int Queued() const { return int(m_nQueued); }
  bool Idle() const { return m_nQueued == 0; }
  // A frame is held back behind one still being drawn: the poll's state.
  bool Held() const { return m_nQueued == 2 && !m_bReading; }
  bool Drawing() const { return m_bDrawing; }
  bool Reading() const { return m_bReading; }
  // The newest frame is drawn and not yet handed over.
  bool NewestHeld() const { return m_nQueued > 0 && !m_Queue[m_nQueued - 1].Handed; }
  int DrawTarget() const { return m_nDrawTarget; }
  const TagFrame& Oldest() const { return Frame(0); }
  // Queued frame i, the oldest first.
  const TagFrame& Frame(int i) const;
  // Where every target holds a frame the newest is drawn over.
  bool MustDrawOver() const { return m_nQueued == size_t(m_nTargets); }
  // The target the next frame is drawn on, once MustDrawOver is dealt with.
  int NextTarget() const { return m_nQueued == 0 ? m_nDrawTarget : 1 - m_Queue[0].Target; }

  // The view's steps, in the order it takes them.
  // Drops the newest frame, to be drawn over; returns it, for its fence.
  TagFrame DropNewest();
  // The drawing context is made current on a target to draw the next frame.
  void DrawOn(int target);
  // A frame drawn alone, handed over at once (fence: its fence, if any).
  void DrawnAlone(void* fence);
  // A frame drawn behind a pending one, held back until that one is read.
  void DrawnHeld();
  // The held newest frame is handed over now.
  void HandedOver(void* fence);
  // Takes the oldest frame from the queue to read it.
  TagFrame BeginRead();
  // No reading context: the drawing context reads the frame on its target.
  void DrawingContextReads(int target);
  // The read is over; a frame held behind it has been handed over.
  void EndRead();

 private:
  void Check() const;
  int m_nTargets;
  bool m_bFences;
  TagFrame m_Queue[2];  // oldest first
  size_t m_nQueued = 0;
  int m_nDrawTarget = 0;
  bool m_bDrawing = false;
  bool m_bReading = false;
};
