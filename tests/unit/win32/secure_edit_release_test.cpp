// The masked field's state record, passphrase characters and masks
// included, is zero when the field lets go of it.
#include <gtest/gtest.h>

#include "control_test_window.h"
#include "tests/unit/release_watch.h"
#include "ui/win32/secure_edit.h"

namespace krv {
namespace {

TEST(SecureEditRelease, StateIsZeroWhenDetached) {
  test::TestControl edit{"EDIT", "", WS_BORDER, 10, 80, 200, 24, 1240};
  SecureEditAttach(edit.get(), 1, nullptr, nullptr);
  for (const char* c = "secret"; *c; ++c) SendMessageA(edit.get(), WM_CHAR, *c, 1);
  const auto* state =
      reinterpret_cast<const SecureEditState*>(GetWindowLongPtrA(edit.get(), GWLP_USERDATA));
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->length, 6);
  test::ReleaseWatch watch(state, sizeof *state);
  SecureEditDetach(edit.get());
  EXPECT_EQ(watch.checked, 1);
  EXPECT_EQ(watch.nonZero, 0);
}

}  // namespace
}  // namespace krv
