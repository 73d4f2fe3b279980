# Writes the header that names the commit the program is built from: run at every build, so
# that a build after a new commit names the new one; the header is rewritten only when the
# text changes. Outside a git checkout, or without git, the commit is left empty.
#   cmake -DSOURCE_DIR=<top of the sources> -DOUTPUT=<header> -P BuildCommit.cmake
set(commit "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
    if(result EQUAL 0 AND found MATCHES "^[0-9a-f]+$")
        set(commit "${found}")
    endif()
endif()
set(text "#pragma once\n\n// Written by BuildCommit.cmake at every build.\n#define CUBBYHOLD_BUILD_COMMIT_TEXT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
