// The device references: a driver two references share is deleted only when
// the last of them lets go, and sharing the printer device needs a printer.
#include "reports/print_driver.h"

#include <gtest/gtest.h>

#include "reports/console_print_driver.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

class CountedDriver : public CNullPrintDriver {
 public:
  explicit CountedDriver(int &closed) : m_closed(closed) {}
  void Close(bool) override { ++m_closed; }

 private:
  int &m_closed;
};

TEST(DeviceReferences, ASharedDriverGoesWithItsLastReference) {
  int closed = 0;
  CPrintDriver *&printer = DeviceReference(kPrinterDevice);
  CPrintDriver *&listing = DeviceReference(kListingPrinterDevice);
  printer = new CountedDriver(closed);
  ShareDevice(listing, printer);
  EXPECT_EQ(listing, printer);
  DeletePrintDriver(printer);
  EXPECT_EQ(printer, nullptr);
  EXPECT_EQ(closed, 0) << "the listing printer still holds it";
  DeletePrintDriver(listing);
  EXPECT_EQ(listing, nullptr);
  EXPECT_EQ(closed, 1);
}

TEST(DeviceReferences, SharingThePrinterNeedsOne) {
  EXPECT_EQ(RaisedError([] { ShareDevice(DeviceReference(kListingPrinterDevice), DeviceReference(kPrinterDevice)); }),
            266);
  EXPECT_EQ(DeviceReference(kListingPrinterDevice), nullptr);
}

}  // namespace
