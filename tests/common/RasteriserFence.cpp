/*
 * Interposes glClientWaitSync for the whole test program: each call is counted and its timeout
 * raises the longest one seen before the call goes to the next definition in link order, except
 * that a zero-timeout query made while fences are held returns GL_TIMEOUT_EXPIRED without reaching
 * the driver.
 */
#include "RasteriserFence.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <algorithm>

namespace {
bool g_bHold = false;
TagFenceQueries g_Queries;
}  // namespace

void HoldRasteriserFences(bool bHold) { g_bHold = bHold; }
bool RasteriserFencesHeld() { return g_bHold; }

TagFenceQueries& FenceQueries() { return g_Queries; }

extern "C" GLenum APIENTRY glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
  using TClientWaitSync = GLenum(APIENTRY*)(GLsync, GLbitfield, GLuint64);
  // The next definition is looked up once, on the first call, and reused after that.
  static const auto s_pDriver = reinterpret_cast<TClientWaitSync>(dlsym(RTLD_NEXT, "glClientWaitSync"));
  ++g_Queries.Count;
  g_Queries.LongestTimeout = std::max<uint64_t>(g_Queries.LongestTimeout, timeout);
  if (g_bHold && timeout == 0) return GL_TIMEOUT_EXPIRED;
  return s_pDriver(sync, flags, timeout);
}
