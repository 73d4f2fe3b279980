# Runs at install time (see CMakeLists.txt): writes the desktop entry with the program's
# installed path in Exec and installs it. The path is quoted and escaped by the desktop
# entry rules, so that a prefix with spaces or quotes still starts exactly the program.
set(_program "${CMAKE_INSTALL_PREFIX}/${CUBBYHOLD_BINDIR}/cubbyhold")
if(_program MATCHES "%")
    message(FATAL_ERROR "The install prefix ${CMAKE_INSTALL_PREFIX} holds a \"%\", which desktop entries cannot start")
endif()
if(_program MATCHES "[ \t\"'`$\\\\<>~|&;*?#()]")
    # Inside the quotes: \ " ` $ get a backslash; then every backslash is doubled by the
    # escaping of string values.
    string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" _quoted "${_program}")
    string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
    set(CUBBYHOLD_EXEC "\"${_quoted}\"")
else()
    set(CUBBYHOLD_EXEC "${_program}")
endif()
configure_file("${CUBBYHOLD_DESKTOP_IN}" "${CUBBYHOLD_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CUBBYHOLD_APPLICATIONS_DIR}" TYPE FILE FILES "${CUBBYHOLD_DESKTOP_OUT}")
