# Every library the project links, from Debian's packages (installed by ./dev setup).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Svg LinguistTools Test)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(spdlog REQUIRED)
# libjpeg itself, for the check that a picture decodes whole (Qt's reader forgives a damaged one).
find_package(JPEG REQUIRED)

pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(USBMUXD REQUIRED IMPORTED_TARGET libusbmuxd-2.0)
pkg_check_modules(IMOBILEDEVICE REQUIRED IMPORTED_TARGET libimobiledevice-1.0)
pkg_check_modules(MEDIAINFO REQUIRED IMPORTED_TARGET libmediainfo)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
pkg_check_modules(GPHOTO2 REQUIRED IMPORTED_TARGET libgphoto2)

if(CORVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CORVO_BUILD_BENCH)
  find_package(benchmark QUIET)
endif()
