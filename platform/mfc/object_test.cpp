/*
 * Three small classes put the runtime-class records to work: one that is only dynamic, one that
 * can be created, and one whose constructor throws. Their IMPLEMENT_ macros register them before
 * main runs, so the tests can look them up by name, walk their base chain and create them without
 * any setup.
 */
#include "platform/mfc/object.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "platform/mfc/exception.h"
#include "platform/mfc/file_exception.h"

namespace {

class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
 public:
  int sides = 0;
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CSquare : public CShape {
  DECLARE_DYNCREATE(CSquare)
 public:
  CSquare() { sides = 4; }
  // Makes CSquare larger than CShape, so the size check would notice a record that held the base's
  // size.
  double extra[3] = {};
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

class CUnbuildable : public CObject {
  DECLARE_DYNCREATE(CUnbuildable)
 public:
  CUnbuildable() { AfxThrowMemoryException(); }
};
IMPLEMENT_DYNCREATE(CUnbuildable, CObject)

TEST(CRuntimeClass, RecordsNameSizeAndBase) {
  const CRuntimeClass *c = RUNTIME_CLASS(CSquare);
  EXPECT_STREQ(c->m_lpszClassName, "CSquare");
  EXPECT_EQ(c->m_nObjectSize, (int)sizeof(CSquare));
  EXPECT_EQ(c->m_wSchema, 0xFFFFu);
  EXPECT_EQ(c->m_pBaseClass, RUNTIME_CLASS(CShape));
  EXPECT_EQ(RUNTIME_CLASS(CShape)->m_pBaseClass, RUNTIME_CLASS(CObject));
  // The null base is what ends the walk in IsDerivedFrom.
  EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
}

TEST(CRuntimeClass, KindTestsFollowTheBaseChain) {
  CSquare square;
  CShape shape;
  // Asking through the base type shows that GetRuntimeClass is virtual and answers for the real
  // object.
  const CObject &asObject = square;
  EXPECT_EQ(asObject.GetRuntimeClass(), RUNTIME_CLASS(CSquare));
  EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CSquare)));
  EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(CSquare)));
  // The walk goes CSquare, CShape, CObject, null and never meets CException.
  EXPECT_FALSE(square.IsKindOf(RUNTIME_CLASS(CException)));
  EXPECT_TRUE(RUNTIME_CLASS(CFileException)->IsDerivedFrom(RUNTIME_CLASS(CException)));
}

TEST(CRuntimeClass, CreatesObjectsByName) {
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CSquare"));
  ASSERT_NE(made, nullptr);
  // An ASSERT, because the static_cast below is valid only for a real CSquare.
  ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSquare)));
  EXPECT_EQ(static_cast<CSquare *>(made.get())->sides, 4);

  EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
  EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
  // This class is registered from outside this file, so the list must span source files.
  EXPECT_EQ(CRuntimeClass::FromName("CMemoryException"), RUNTIME_CLASS(CMemoryException));
  EXPECT_EQ(CRuntimeClass::FromName("csquare"), nullptr);  // names are case-sensitive
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);

  // Abstract and merely dynamic classes are not created.
  EXPECT_EQ(CRuntimeClass::CreateObject("CShape"), nullptr);
  // CObject's record is written by hand with a null factory, which CreateObject turns into a null
  // result.
  EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
}

TEST(CRuntimeClass, ConstructorFailuresReachTheCaller) {
  // CreateObject catches nothing, and the new expression frees the object's storage before the
  // exception passes on.
  EXPECT_THROW(RUNTIME_CLASS(CUnbuildable)->CreateObject(), CMemoryException);
}

}  // namespace
