# The settings of the harness's builds and of the tests, each a cache setting written once here,
# and what the folders of the harness and the tests share: how their own programs are built, and
# the limits of a run.

# The folders, by what they hold.
set(harness ${PROJECT_SOURCE_DIR}/harness)
set(tests_source ${PROJECT_SOURCE_DIR}/tests)

# The copies of main.cpp that the tests build leave its warnings to the program's own build, which
# shows each once; in the plain build they carry no debugging information, which would only slow
# each edit's build (the sanitizer build keeps it, for the lines of a report).
if(MSVC)
  set(copy_options /w)
else()
  set(copy_options -w)
  if(NOT SANITIZE)
    list(APPEND copy_options -g0)
  endif()
endif()
# The harness's own code takes the program's warnings.
function(warned target)
  target_compile_options(${target} PRIVATE ${warning_options})
endfunction()

# The programs that only serve the tests are built without the sanitizers, which are there for
# the program: under an emulator AddressSanitizer alone takes hundreds of MiB a process. They are
# built quickly, as one file each, without debugging information and with the optimizations that
# cost the compiler least (-Og), since a student's first build waits for them: the headers of the
# standard library take most of the time. Their runs take no longer than at -O1.
function(test_tool target)
  warned(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Og -g0)
  endif()
  if(SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

set(skip_status 77) # a test's status for a skip, which CTest then counts as one

# The time limit of a run, in seconds of processor time, that the tests ship with: judging_test
# holds the README's words of it to it. TIME_LIMIT, a teacher's setting (fractions allowed), gives
# every run another, as a slow emulator wants: wine takes about a millisecond for each write to a
# pipe, where Windows itself takes microseconds. The checker takes it as its own.
set(shipped_time_limit 5)
set(TIME_LIMIT ${shipped_time_limit} CACHE STRING
    "The time limit of each run of the tests, in seconds of processor time (${shipped_time_limit})")
if(NOT TIME_LIMIT MATCHES "^([0-9]+)([.]([0-9]+))?$" OR TIME_LIMIT EQUAL 0)
  message(FATAL_ERROR "TIME_LIMIT wants a number of seconds above 0, as 5 or 12.5; it is "
                      "'${TIME_LIMIT}'")
endif()
# In milliseconds, since CMake counts in whole numbers.
string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 thousandths)
math(EXPR time_limit_ms "${CMAKE_MATCH_1} * 1000 + 1${thousandths} - 1000")
# The other limits of a run follow from its limit of processor time (run.h): it may wait six times
# as long, and only a machine too busy to run it reaches twelve times as long on the wall clock,
# or two minutes where that is longer.
set(waiting_factor 6)
set(wall_factor 12)
set(least_wall 120)
# <var> is the time limit of a run times parts / 1000, in seconds, as "0.1".
function(part_of_limit var parts)
  math(EXPR scaled "${time_limit_ms} * ${parts} / 1000")
  if(scaled LESS 1)
    set(scaled 1)
  endif()
  math(EXPR whole "${scaled} / 1000")
  math(EXPR thousandths "${scaled} % 1000 + 1000")
  string(SUBSTRING "${thousandths}" 1 3 thousandths)
  string(REGEX REPLACE "0+$" "" thousandths "${thousandths}")
  set(seconds ${whole})
  if(thousandths)
    string(APPEND seconds ".${thousandths}")
  endif()
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()
part_of_limit(default_time_limit 1000)

# A build for grading wants a search in every test that judges counts, where the guesser as
# handed out, with no search, passes them.
option(REQUIRE_SEARCH "Fail the guesser's tests where it answers -1 on every call" OFF)
# An assignment that asks for a search near the best one sets how near, as a factor of the best
# average over 1..1024: 1 for a best search.
set(MAX_TIMES_BEST "" CACHE STRING
    "Fail the guesser's tests where its average over 1..1024 passes this many times the best")
if(NOT MAX_TIMES_BEST STREQUAL "" AND
   (NOT MAX_TIMES_BEST MATCHES "^[0-9]+([.][0-9]+)?$" OR MAX_TIMES_BEST LESS 1))
  message(FATAL_ERROR "MAX_TIMES_BEST wants a number of at least 1, as 1.5; it is "
                      "'${MAX_TIMES_BEST}'")
endif()

# A build for grading runs each program of the tests in a box of grade's (box.h): in bubblewrap's
# namespaces where BOX_BWRAP names its program, as the user and group of BOX_USER (a uid:gid, or a
# free one of users from-to:gid) where CTest runs as root, in cgroups of its own below those of
# BOX_CGROUPS, in the network namespace of BOX_NETWORK, within the limits that follow, or those
# of box.h where they are not set.
set(BOX_BWRAP "" CACHE FILEPATH "Run the programs of the tests in a box of this bubblewrap (Linux)")
set(BOX_USER "" CACHE STRING
    "Run the programs of the tests as this uid:gid, or one of first-last:gid, where CTest runs as root")
set(BOX_CGROUPS "" CACHE STRING "The cgroups that the programs of the tests join")
set(BOX_NETWORK "" CACHE STRING "The empty network namespace that the programs of the tests join")
set(BOX_PROCESSES "" CACHE STRING "The most processes of a box of a grading at once")
set(BOX_MEMORY "" CACHE STRING "The most memory of each process of a box of a grading, in MiB")
set(BOX_SCRATCH "" CACHE STRING "The size of the /tmp of a box of a grading, in MiB")
set(BOX_WRITTEN "" CACHE STRING "The largest file that a box of a grading writes, in MiB")

# grade and its tests are built where the build tests them; else by its target alone
# (cmake --build build --target grade), which a student's build need not wait for.
option(GRADING_TESTS "Build grade, and test it on classes of submissions (a few minutes)" OFF)

# What a copy of the project holds, to build and run the tests: grade's builds, Gradescope's zip
# and the tests of the grading copy these.
set(project_parts CMakeLists.txt main.cpp README.md harness tests .github)
