# Run by "cmake --install": writes user_export.desktop for the prefix being installed to.
# A desktop entry needs absolute paths, so it can only be made once the prefix is known.
# Expects DESKTOP_TEMPLATE and DESKTOP_WORK (a folder in the build tree) to be set.
# Optional: DESKTOP_ICON_NAME (an icon of the icon theme instead of the installed file) and
# DESKTOP_DESTINATION (where the entry goes instead of the prefix); both hold for this run.

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/user_export")
set(icon "${prefix}/user_export.svg")

# String values escape a backslash as "\\".
function(desktop_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Exec takes the program as one quoted argument: inside the quotes ", `, $ and \ are
# escaped with a backslash, "%" is doubled, and then the string rule applies on top.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
desktop_string(DESKTOP_EXEC "\"${quoted}\"")
desktop_string(DESKTOP_TRYEXEC "${program}")
if(DESKTOP_ICON_NAME)
  desktop_string(DESKTOP_ICON "${DESKTOP_ICON_NAME}")
else()
  desktop_string(DESKTOP_ICON "${icon}")
endif()

# One work folder per prefix, so that two installs from one build tree do not collide.
string(MD5 prefix_hash "${prefix}")
set(made "${DESKTOP_WORK}/desktop-${prefix_hash}/user_export.desktop")
configure_file("${DESKTOP_TEMPLATE}" "${made}" @ONLY)
if(DESKTOP_DESTINATION)
  set(destination "${DESKTOP_DESTINATION}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${made}")
# The install scripts share one scope: the next entry starts from the defaults.
unset(DESKTOP_ICON_NAME)
unset(DESKTOP_DESTINATION)
