// The program notes where each failure was thrown, for the last-resort box.
// The note comes from a hook in front of the C++ run time's throw entry;
// AddressSanitizer puts a hook of its own there too, and both must run.
#include <QTest>

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>

#include "frame/process/application.h"
#include "frame/process/throw_site.h"
#include "tests/gui/gui_test_support.h"

namespace {

// A throw at a known place: inside this function, not inlined into the caller.
[[gnu::noinline]] void throw_here() { throw std::runtime_error("hier"); }

class ThrowSiteTest : public QObject {
  Q_OBJECT

 private slots:
  void throw_site_lies_in_the_throwing_function() {
    try {
      throw_here();
      QFAIL("no throw");
    } catch (const std::runtime_error&) {
    }
    const auto site = reinterpret_cast<std::uintptr_t>(frame::last_throw_site());
    const auto function = reinterpret_cast<std::uintptr_t>(&throw_here);
    QVERIFY2(site != 0, "the throw hook noted nothing");
    // The return address of the call into the run time, a little after the
    // function's start (instrumented code is longer, hence the margin).
    QVERIFY2(site > function && site < function + 4096,
             qPrintable(QStringLiteral("site %1, function at %2").arg(site, 0, 16).arg(function, 0, 16)));

    Dl_info info{};
    QVERIFY(dladdr(reinterpret_cast<const void*>(site), &info) != 0);
    const frame::CodeLocation where = frame::locate_code(reinterpret_cast<const void*>(site));
    QCOMPARE(where.module, QStringLiteral("throw_site_test"));
    QCOMPARE(where.offset, site - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
  }
};

}  // namespace

RECHNER_GUI_TEST_MAIN(ThrowSiteTest)
#include "throw_site_test.moc"
