// The three header readers and the member checks on headers written byte by byte: every shape
// either accepted with its stored names or refused with its exact message.
#include <gtest/gtest.h>

#include "header_shapes.h"

namespace standin_tests {
namespace {

using standins::ArchiveFormat;

void expect_outcomes(ArchiveFormat format, const std::vector<HeaderShape>& shapes) {
  for (const HeaderShape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    EXPECT_EQ(outcome_of(format, shape.bytes), shape.outcome);
  }
}

TEST(HeaderShapes, Lzh) { expect_outcomes(ArchiveFormat::lzh, lzh_shapes()); }
TEST(HeaderShapes, Arj) { expect_outcomes(ArchiveFormat::arj, arj_shapes()); }
TEST(HeaderShapes, Zip) { expect_outcomes(ArchiveFormat::zip, zip_shapes()); }

}  // namespace
}  // namespace standin_tests
