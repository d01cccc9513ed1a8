# Build helpers shared by every folder. Each subsystem folder declares its code with
# tarn_add_library(); screens and QML-visible C++ types go into the QML module of their feature
# (Tarn.<Folder>) through tarn_add_qml(); tests are declared with tarn_add_test().

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Paths relative to the source folder, so every clone and build folder shares cache entries.
  set(_tarn_ccache "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=true
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER ${_tarn_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_tarn_ccache})
endif()

if(TARN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Line tables only, compressed (after the build type's -g, so they win): the reports keep
  # function, file and line without the disk that full debug information takes.
  add_compile_options(-g1 -gz)
  # Most of a sanitized program is the sanitizers' own data and the relocations of its pointers
  # (a third of a 314 MB test program); packed, the relocations take next to nothing.
  add_link_options(LINKER:-z,pack-relative-relocs)
  # Programs that run the media stack, the address book or the whole app (live_media, linking
  # tarn_platform_media, tarn_platform_addressbook or App, directly or not) unwind allocation stacks from unwind tables: GLib, GStreamer, PulseAudio and Qt keep
  # no frame pointers, and the suppressions name their functions yet must still see our
  # callbacks below them; 16 frames keep that affordable (30 slowed start-up of the app several
  # times). That unwinding costs every allocation (a list of 5,000 rooms took eight times as
  # long), so the other programs, whose leaks no suppression needs to look into, walk our frame
  # pointers.
  set(_tarn_lsan "suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0:malloc_context_size=16")
  # These programs also load GStreamer's plugins, whose thread-local blocks glibc allocates on
  # first use. This toolchain's sanitizer runtime (GCC 12) takes some such blocks for the layout
  # of glibc before 2.25 and reads a range from the bytes in front of them, so LeakSanitizer's
  # tracer crashed scanning it (a "DTLS" range at a made-up address). Not intercepting
  # __tls_get_addr is the known answer (newer runtimes dropped the guess): glibc now allocates
  # those blocks with malloc, and the thread's table of them is heap reachable from its static
  # TLS, so they are still scanned as ordinary heap blocks.
  set(TARN_LSAN_OPTIONS "${_tarn_lsan}:fast_unwind_on_malloc=0:intercept_tls_get_addr=0")
  set(TARN_LSAN_FAST_OPTIONS "${_tarn_lsan}:fast_unwind_on_malloc=1")
endif()

# Fuzz builds instrument all code for coverage, not only the fuzz entries.
if(TARN_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# -pthread everywhere: GStreamer's flags bring it, and the shared precompiled header must see the same macros.
# Designated initializers leave the members they do not name to their defaults on purpose.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -pthread)

# App's code keeps inline functions out of the shared library's symbol table: two thirds of
# libApp's exported names were inline functions and template instances that every user compiles
# itself, and the loader reads that table at every start (resident memory, start-up).
# Template statics and the static variables of inline functions (Qt's meta-type descriptions and
# their id caches, mostly) are plain weak data rather than "unique" symbols, which the loader must
# look up by name at every start (some 2,900 of them): App binds them within itself, as it does
# its vtables. A program's own copy of one is then its own, which the meta-types allow (Qt
# matches them by name) and which nothing of ours depends on: App's headers hold no inline
# variable or inline function's static that can change. (GCC's option: clang, which builds only
# the fuzz targets, has no such symbols to begin with.)
set(TARN_APP_CXX_OPTIONS -fvisibility-inlines-hidden $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

# Headers most Qt-side files include; precompiled once per library.
set(TARN_QT_PCH
  <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash>
  <QtCore/QVariant> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
  <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QTimer> <QCoro/QCoroTask>
  <memory> <functional> <optional> <vector> <string> <map>)

# One precompiled header that every Qt-side library reuses (one per library cost about 160 MB
# of disk and a few seconds of build each).
# Made by the first library that needs it, after Qt has been found.
function(tarn_qt_pch_target)
  if(NOT TARGET tarn_qt_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/tarn_qt_pch.cpp "// Carrier of the shared precompiled header.\n")
    add_library(tarn_qt_pch STATIC ${CMAKE_BINARY_DIR}/tarn_qt_pch.cpp)
    target_link_libraries(tarn_qt_pch PUBLIC Qt6::Core QCoro6::Core)
    target_precompile_headers(tarn_qt_pch PRIVATE ${TARN_QT_PCH})
    target_compile_options(tarn_qt_pch PRIVATE ${TARN_APP_CXX_OPTIONS})
    set_target_properties(tarn_qt_pch PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# tarn_add_library(NAME <name> [SOURCES ...] [DEPS ...] [NO_QT])
# A static library of App's code (or of tarn_mls with NO_QT). Include paths start at the
# repository root: #include "app/core/http/http_client.h".
function(tarn_add_library)
  cmake_parse_arguments(A "NO_QT;NO_PCH" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  endif()
  if(NOT A_NO_QT)
    target_link_libraries(${A_NAME} PUBLIC Qt6::Core QCoro6::Core)
    target_compile_options(${A_NAME} PRIVATE ${TARN_APP_CXX_OPTIONS})
    if(NOT A_NO_PCH)
      tarn_qt_pch_target()
      target_precompile_headers(${A_NAME} REUSE_FROM tarn_qt_pch)
    endif()
    set_property(GLOBAL APPEND PROPERTY TARN_APP_LIBS ${A_NAME})
    # The library's moc output as JSON: the lint's type description is made from it (names
    # qualified, see app/CMakeLists.txt), so qmllint knows the properties, invokables, signals
    # and enums of every class QML is handed. Nothing is compiled again and nothing more is
    # registered at run time.
    # A build folder from before this keeps moc results without the JSON, and automoc does not
    # notice the new option by itself: dropping its stamp once makes it run moc again.
    set(bin "${CMAKE_CURRENT_BINARY_DIR}")
    if(NOT EXISTS "${bin}/meta_types/${A_NAME}_json_file_list.txt" AND EXISTS "${bin}/${A_NAME}_autogen/timestamp")
      file(REMOVE "${bin}/${A_NAME}_autogen/timestamp")
    endif()
    qt6_extract_metatypes(${A_NAME})
    # Only the lint reads it (qualified); App's own registration stays as Qt makes it.
    set_property(TARGET ${A_NAME} PROPERTY INTERFACE_SOURCES "")
  else()
    set_target_properties(${A_NAME} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# tarn_add_module(NAME <name> [SOURCES ...] [DEPS ...] [FOR <target>])
# One of App's own modules (lib<name>.so beside libApp, opened on first use through
# platform::ownModuleEntry): only its entries are exported. FOR makes <target> build it, so that
# whatever links <target> finds the module beside it.
function(tarn_add_module)
  cmake_parse_arguments(A "" "NAME;FOR" "SOURCES;DEPS" ${ARGN})
  add_library(${A_NAME} MODULE ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  target_compile_options(${A_NAME} PRIVATE ${TARN_APP_CXX_OPTIONS})
  set_target_properties(${A_NAME} PROPERTIES PREFIX "lib" CXX_VISIBILITY_PRESET hidden)
  if(A_FOR)
    add_dependencies(${A_FOR} ${A_NAME})
  endif()
endfunction()

# tarn_add_qml([QML files...] [SOURCES cpp/h...] [RESOURCES files...])
# Adds screens, controls and QML-visible C++ types to the QML module of the folder's top-level
# folder under app/: app/call/ui -> "Tarn.Call" (app/CMakeLists.txt makes one static library per
# module and takes it whole into App). QML files are placed flat at the module's root
# (qrc:/Tarn/Call/CallScreen.qml), so each component name is unique within the module;
# scripts/qml-imports keeps names unique across modules too and sets each file's imports.
# Resources (icons, fonts) stay in App's umbrella module "Tarn", at qrc:/Tarn/<name>.
function(tarn_add_qml)
  cmake_parse_arguments(A "" "" "QML;SOURCES;RESOURCES" ${ARGN})
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/app" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(rel MATCHES "^\\.\\." OR rel STREQUAL "")
    message(FATAL_ERROR "tarn_add_qml() is for folders under app/ (called in ${CMAKE_CURRENT_SOURCE_DIR})")
  endif()
  string(REGEX REPLACE "/.*" "" feature "${rel}")
  get_property(features GLOBAL PROPERTY TARN_QML_FEATURES)
  if(NOT feature IN_LIST features)
    set_property(GLOBAL APPEND PROPERTY TARN_QML_FEATURES "${feature}")
  endif()
  foreach(f IN LISTS A_QML)
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY TARN_QML_FILES_${feature} "${abs}")
  endforeach()
  foreach(f IN LISTS A_SOURCES)
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY TARN_QML_SOURCES_${feature} "${abs}")
  endforeach()
  if(A_SOURCES)
    # The module's type registration includes QML-visible headers by bare name.
    set_property(GLOBAL APPEND PROPERTY TARN_QML_INCLUDES_${feature} "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  foreach(f IN LISTS A_RESOURCES)
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY TARN_QML_RESOURCES "${abs}")
  endforeach()
endfunction()

# The time factor as a whole number, rounded up ("1.5" -> 2); unset or invalid -> 1.
set(TARN_TEST_TIME_FACTOR_CEIL 1)
if(DEFINED ENV{TARN_TEST_TIME_FACTOR} AND "$ENV{TARN_TEST_TIME_FACTOR}" MATCHES "^([0-9]+)(\\.([0-9]*))?$")
  set(TARN_TEST_TIME_FACTOR_CEIL "${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_3 MATCHES "[1-9]")
    math(EXPR TARN_TEST_TIME_FACTOR_CEIL "${TARN_TEST_TIME_FACTOR_CEIL} + 1")
  endif()
endif()

# tarn_links_media_stack(<out> <deps>...): ON when any of the targets links the media stack,
# the computer's address book (Evolution Data Server, GLib without frame pointers) or the whole
# app, directly or through the libraries it links (a test of the call media or of the host brings
# GStreamer and PulseAudio in without naming them).
function(tarn_links_media_stack out)
  set(todo ${ARGN})
  set(seen)
  set(found OFF)
  while(todo AND NOT found)
    list(POP_FRONT todo dep)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(dep IN_LIST seen OR NOT TARGET ${dep})
      continue()
    endif()
    list(APPEND seen ${dep})
    if(dep STREQUAL "tarn_platform_media" OR dep STREQUAL "tarn_platform_addressbook" OR dep STREQUAL "App")
      set(found ON)
    else()
      get_target_property(linked ${dep} INTERFACE_LINK_LIBRARIES)
      if(linked)
        list(APPEND todo ${linked})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# tarn_add_test(NAME <name> SOURCES ... [DEPS ...] [LABEL unit|integration|peers] [NO_QT]
#               [TIMEOUT seconds] [RESOURCE_LOCK live_media] [RESOURCE_LOCK <name>])
# One GoogleTest program; every test case becomes one ctest test with the label.
function(tarn_add_test)
  cmake_parse_arguments(A "NO_QT" "NAME;LABEL;TIMEOUT" "SOURCES;DEPS;RESOURCE_LOCK" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  # The sanitizers slow everything several times; the tests' own wait bounds stretch alike
  # (tarn::test::kWaitScale).
  if(TARN_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  # A loaded machine's factor (TARN_TEST_TIME_FACTOR, read when the tree is configured) stretches
  # ctest's limit as it stretches the tests' own waits.
  if(TARN_TEST_TIME_FACTOR_CEIL GREATER 1)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${TARN_TEST_TIME_FACTOR_CEIL}")
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  if(A_NO_QT)
    set_target_properties(${A_NAME} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${A_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${A_DEPS})
  else()
    target_link_libraries(${A_NAME} PRIVATE tarn_test_main GTest::gtest GTest::gmock ${A_DEPS})
  endif()
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${A_NAME} PRIVATE
    TARN_TEST_DATA_DIR="${TARN_TEST_DATA_DIR}"
    TARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TARN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Discovered tests take one ENVIRONMENT entry only (a list is split into separate property
  # names), so the one that matters is chosen here: the leak options in sanitizer builds (full
  # unwinding where the media stack runs), else the offscreen platform (test_main sets it too;
  # the test data folder is compiled in).
  set(media_stack OFF)
  if(TARN_SANITIZE)
    tarn_links_media_stack(media_stack ${A_DEPS})
  endif()
  if(TARN_SANITIZE AND ("live_media" IN_LIST A_RESOURCE_LOCK OR media_stack))
    set(test_env "LSAN_OPTIONS=${TARN_LSAN_OPTIONS}")
  elseif(TARN_SANITIZE)
    set(test_env "LSAN_OPTIONS=${TARN_LSAN_FAST_OPTIONS}")
  else()
    set(test_env "QT_QPA_PLATFORM=offscreen")
  endif()
  # "live_media" is a pool, not a lock: each such test takes one of its slots (the pool file
  # tests/resources.json, which the test presets hand to ctest), so a few live pipelines run
  # at once but never so many that they starve each other of real time. Any other name (one at
  # most, beside live_media) stays a lock: tests sharing it never run at the same time.
  set(lock_property)
  set(locks ${A_RESOURCE_LOCK})
  if("live_media" IN_LIST locks)
    list(REMOVE_ITEM locks live_media)
    set(lock_property RESOURCE_GROUPS live_media:1)
  endif()
  list(LENGTH locks lock_count)
  if(lock_count GREATER 1)
    message(FATAL_ERROR "tarn_add_test(${A_NAME}): one RESOURCE_LOCK beside live_media at most")
  elseif(locks)
    list(APPEND lock_property RESOURCE_LOCK ${locks})
  endif()
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${test_env}" ${lock_property})
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt (app/platform/*, app/core/*, …).
macro(tarn_add_subfolders)
  file(GLOB _tarn_subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _tarn_subs)
  foreach(_tarn_sub IN LISTS _tarn_subs)
    if(IS_DIRECTORY ${_tarn_sub} AND EXISTS ${_tarn_sub}/CMakeLists.txt)
      add_subdirectory(${_tarn_sub})
    endif()
  endforeach()
endmacro()

# tarn_add_fuzzer(NAME <name> SOURCES ... [DEPS ...] [CORPUS <seed folder>])
# A libFuzzer target (clang, preset "fuzz"). The entry is LLVMFuzzerTestOneInput; scripts/fuzz
# runs every target for a bounded time over its seeds. Without TARN_BUILD_FUZZ the same entry is
# built into a plain program that runs each seed once (a ctest "unit" test), so the seeds are
# checked in every normal build too.
function(tarn_add_fuzzer)
  cmake_parse_arguments(A "" "NAME;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(TARN_BUILD_FUZZ)
    add_executable(${A_NAME} ${A_SOURCES})
    target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY TARN_FUZZERS "${A_NAME}|${A_CORPUS}")
  elseif(TARN_BUILD_TESTS)
    add_executable(${A_NAME}_seeds ${A_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/seed_runner.cpp)
    set_target_properties(${A_NAME}_seeds PROPERTIES AUTOMOC OFF)
    target_include_directories(${A_NAME}_seeds PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME}_seeds PRIVATE ${A_DEPS})
    add_test(NAME ${A_NAME}.seeds COMMAND ${A_NAME}_seeds ${A_CORPUS})
    set_tests_properties(${A_NAME}.seeds PROPERTIES LABELS unit TIMEOUT 120)
    if(TARN_SANITIZE)
      set_tests_properties(${A_NAME}.seeds PROPERTIES ENVIRONMENT "LSAN_OPTIONS=${TARN_LSAN_FAST_OPTIONS}")
    endif()
  endif()
endfunction()
