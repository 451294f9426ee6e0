/*
 * Checks the lifetime rules of counted and single-owner objects and the order in which deferred
 * releases destroy them. The helper classes write to a log, a flag or a depth counter owned by the
 * test, through references, because the objects themselves are gone when the results are compared.
 * Those variables must therefore outlive the objects.
 */
#include "objects/deferred_release.h"
#include "platform/mfc/supports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Records its own destruction in a log.
class Tracked : public CSupports {
 public:
  Tracked(std::vector<std::string> &log, std::string name) : log_(log), name_(std::move(name)) {}
  ~Tracked() override { log_.push_back("destroyed " + name_); }

 private:
  std::vector<std::string> &log_;
  std::string name_;
};

class Single : public CSupports1 {
 public:
  explicit Single(bool &destroyed) : destroyed_(destroyed) {}
  ~Single() override { destroyed_ = true; }

 private:
  bool &destroyed_;
};
}  // namespace

TEST(Supports, CountedObjectLivesUntilItsLastRelease) {
  std::vector<std::string> log;
  auto *object = new Tracked(log, "a");
  // A new object already counts its creator's reference, so the first AddRef answers 2.
  EXPECT_EQ(object->AddRef(), 2);
  EXPECT_EQ(object->GetInterface(2), nullptr);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"destroyed a"});
}

// AddRef answers 0 and adds nothing, so a single Release destroys the object even after it.
TEST(Supports, SingleOwnerObjectIgnoresAddRefAndDiesOnRelease) {
  bool destroyed = false;
  auto *object = new Single(destroyed);
  EXPECT_EQ(object->AddRef(), 0);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_TRUE(destroyed);
}

namespace {
// Releases further objects through the deferred queue from its destructor,
// and records how deep the destructors nest.
class Cascading : public CSupports {
 public:
  // Takes over one reference to each child without an AddRef; the destructor gives it back.
  Cascading(std::vector<std::string> &log, std::string name, std::vector<ISupports *> children, int &depth)
      : log_(log), name_(std::move(name)), children_(std::move(children)), depth_(depth) {}
  ~Cascading() override {
    ++depth_;
    log_.push_back("enter " + name_ + " at depth " + std::to_string(depth_));
    for (ISupports *child : children_) DeferredRelease(child);
    log_.push_back("leave " + name_);
    --depth_;
  }

 private:
  std::vector<std::string> &log_;
  std::string name_;
  std::vector<ISupports *> children_;
  int &depth_;
};
}  // namespace

// The root's destructor queues left and right and finishes before either is destroyed. Left then
// queues grandchild behind right, so objects go level by level and the depth stays 1.
TEST(DeferredRelease, ReleasesStartedDuringTheDrainAreQueuedNotNested) {
  std::vector<std::string> log;
  int depth = 0;
  auto *grandchild = new Cascading(log, "grandchild", {}, depth);
  auto *left = new Cascading(log, "left", {grandchild}, depth);
  auto *right = new Cascading(log, "right", {}, depth);
  auto *root = new Cascading(log, "root", {left, right}, depth);
  DeferredRelease(root);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "enter root at depth 1", "leave root",
                     "enter left at depth 1", "leave left",
                     "enter right at depth 1", "leave right",
                     "enter grandchild at depth 1", "leave grandchild"}));
}

TEST(DeferredRelease, DropsOnlyOneReference) {
  std::vector<std::string> log;
  auto *object = new Tracked(log, "a");
  object->AddRef();
  DeferredRelease(object);
  EXPECT_TRUE(log.empty());
  DeferredRelease(object);
  EXPECT_EQ(log, std::vector<std::string>{"destroyed a"});
}
