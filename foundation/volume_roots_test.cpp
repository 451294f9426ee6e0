// Volume roots: drives, UNC roots found by entering the name's leading parts
// once and then from the remembered roots, and the default volume.
#include "foundation/volume_roots.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation_test_support.h"

namespace {

using VolumeRootTest = VolumeFixture;

TEST_F(VolumeRootTest, RootsOfDrivesAndNamesWithout) {
  struct Case {
    const char *path;
    int length;
    bool written;  // HasVolumeRoot
  } cases[] = {
      {"C:\\X", 2, true}, {"d:rel", 2, true}, {"\\X", 0, false}, {"REL\\X", 0, false},
      {"", 0, false},     {"\\\\", 0, false},  {"\\\\\\X", 0, false}, {"//", 0, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(GetVolumeRootLength(c.path), c.length) << c.path;
    EXPECT_EQ(HasVolumeRoot(c.path), c.written) << c.path;
  }
  EXPECT_TRUE(IsUncRoot("\\\\S"));
  EXPECT_TRUE(IsUncRoot("//S/x"));
  EXPECT_FALSE(IsUncRoot("\\\\"));
  EXPECT_FALSE(IsUncRoot("\\\\/S"));
  EXPECT_FALSE(IsUncRoot("C:\\"));

  CFileName root;
  CopyVolumeRoot(root, "x.txt");
  EXPECT_STREQ(root, "D:");  // the default volume
  GetVolumeRootOfPath(root, "  c:\\dir");
  EXPECT_STREQ(root, "C:");
  EXPECT_TRUE(IsSameVolume("c:\\A", "C:B"));
  EXPECT_FALSE(IsSameVolume("C:\\A", "D:\\A"));
  EXPECT_TRUE(IsDefaultVolume("rel\\name"));
  EXPECT_TRUE(IsDefaultVolume("d:\\x"));
  EXPECT_FALSE(IsDefaultVolume("C:\\x"));
  GetCurrentVolumeRoot(root);
  EXPECT_STREQ(root, "D:");
  SetDefaultVolumeRoot("C:");
  EXPECT_TRUE(IsDefaultVolume("x"));
}

TEST_F(VolumeRootTest, UncRootsAreFoundOnceThenRemembered) {
  tmp.write("share/DIR/F.TXT", "f");
  SetNetworkShare("ROOTSRV", "SHARE", tmp / "share");
  const char *path = "\\\\RootSrv\\Share\\DIR\\F.TXT";
  EXPECT_EQ(GetVolumeRootLength(path), 15);  // \\RootSrv\Share
  CFileName current;
  GetCurrentVolumeRoot(current);
  EXPECT_STREQ(current, "D:");  // the current directory was given back
  EXPECT_EQ(GetVolumeRootLength("\\\\ROOTSRV/SHARE"), 15);

  // Known now: found without entering the share, which no longer exists.
  SetNetworkShare("ROOTSRV", "SHARE", "");
  EXPECT_EQ(GetVolumeRootLength("//rootsrv/share/other"), 15);
  CFileName root;
  CopyVolumeRoot(root, "\\\\rootsrv\\share\\x");
  EXPECT_STREQ(root, "\\\\rootsrv\\share");
  // A root that cannot be entered is no root.
  EXPECT_EQ(GetVolumeRootLength("\\\\NOSRV\\SHARE\\X"), 0);
  CopyVolumeRoot(root, "\\\\NOSRV\\SHARE\\X");
  EXPECT_STREQ(root, "D:");
}

}  // namespace
