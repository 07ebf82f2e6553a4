# Installation of the manual page, the Debian package, and the tests of the
# documents: label "manual" for manual_page_renders_cleanly.{ascii,utf8,man}
# and manual_page_names_this_version (and their companion_page_* twins for the
# companions' pages), label "docs" for the report excerpts of README.md and
# doc/README-report.md and the companions' examples of README.md.
#
#   cmake --install build/release --prefix /usr/local
#       bin/korvaxen, bin/korvaxen-route, bin/korvaxen-map, bin/korvaxen-find
#       and their pages share/man/man1/korvaxen.1, korvaxen-route.1,
#       korvaxen-map.1, korvaxen-find.1 (as written)
#   cpack --config build/release/CPackConfig.cmake -G DEB
#       korvaxen_<version>_<arch>.deb: the four programs in /usr/bin, their
#       manual pages compressed with gzip -9n, and
#       /usr/share/doc/korvaxen/{copyright, changelog.gz}, as Debian policy
#       wants them.
#
# The package takes its files from two install components: "Unspecified" (the
# program, installed by the top-level CMakeLists.txt) and "debian" (the
# compressed page and the documents). "debian" is left out of a plain
# `cmake --install`, and the plain page ("manual") is left out of the package.
# `make test-package` (scripts/test-package.sh) checks what the package holds.

include(GNUInstallDirs)

set(KORVAXEN_MANUAL_PAGE "${PROJECT_SOURCE_DIR}/doc/korvaxen.1")
# The pages of the companion programs, installed, packaged (in the Debian
# package compressed, in the Windows zip as text) and checked like
# korvaxen's: doc/korvaxen-NAME.1 of every companion that
# korvaxen_companion() made.
get_property(companions GLOBAL PROPERTY KORVAXEN_COMPANIONS)
set(KORVAXEN_COMPANION_PAGES "")
foreach(companion IN LISTS companions)
  list(APPEND KORVAXEN_COMPANION_PAGES "${PROJECT_SOURCE_DIR}/doc/korvaxen-${companion}.1")
endforeach()
set(KORVAXEN_PAGES "${KORVAXEN_MANUAL_PAGE}" ${KORVAXEN_COMPANION_PAGES})

if(NOT WIN32)
  install(FILES ${KORVAXEN_PAGES}
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
    COMPONENT manual)
endif()

# --- The Debian package ------------------------------------------------------

find_program(KORVAXEN_GZIP gzip)
if(UNIX AND NOT APPLE AND KORVAXEN_GZIP)
  set(debian_dir "${CMAKE_CURRENT_BINARY_DIR}/debian")
  set(compressed_changelog "${debian_dir}/changelog.gz")
  file(MAKE_DIRECTORY "${debian_dir}")

  # gzip -9n: best compression and no name or time stamp inside, so the same
  # sources give the same package bytes.
  set(compressed_pages "")
  foreach(page IN LISTS KORVAXEN_PAGES)
    get_filename_component(page_name "${page}" NAME)
    add_custom_command(
      OUTPUT "${debian_dir}/${page_name}.gz"
      COMMAND "${CMAKE_COMMAND}" -E copy "${page}" "${debian_dir}/${page_name}"
      COMMAND "${KORVAXEN_GZIP}" -9nf "${debian_dir}/${page_name}"
      DEPENDS "${page}"
      COMMENT "Compressing the manual page ${page_name} for the package"
      VERBATIM)
    list(APPEND compressed_pages "${debian_dir}/${page_name}.gz")
  endforeach()

  # The package's change log is CHANGELOG.md in the Debian format, which
  # dpkg-parsechangelog reads: one entry per "## [VERSION] - DATE" heading,
  # its paragraphs and list items as "*" items, signed by the maintainer.
  # A heading "## [VERSION] - unreleased" (or "## VERSION (unreleased)")
  # opens an entry of the distribution UNRELEASED, dated when the build is
  # configured, if it names the version being built; the package of an
  # earlier version leaves it out.
  set(KORVAXEN_MAINTAINER "KORVAXEN developers <korvaxen@localhost>")
  find_program(KORVAXEN_AWK awk REQUIRED)
  set(changelog_to_debian [=[
    function close_entry() {
      if (open) printf "\n -- %s  %s\n\n", maintainer, when
      open = 0
    }
    function open_entry(entry_version, distribution, date) {
      command = "date -u -R" (date == "" ? "" : " -d " date)
      command | getline when
      close(command)
      printf "%s (%s) %s; urgency=medium\n\n", package, entry_version, distribution
      open = 1
    }
    /^## \[[^]]+\] - [0-9]+-[0-9]+-[0-9]+$/ {
      close_entry()
      entry_version = $2
      gsub(/[][]/, "", entry_version)
      open_entry(entry_version, "unstable", $4)
      next
    }
    /^## [0-9.]+ \(unreleased\)$/ || /^## \[[0-9.]+\] - unreleased$/ {
      close_entry()
      entry_version = $2
      gsub(/[][]/, "", entry_version)
      if (entry_version == version) open_entry(version, "UNRELEASED", "")
      next
    }
    !open || /^$/ { next }
    /^- / { print "  * " substr($0, 3); next }
    /^  / { print "  " $0; next }
    { print "  * " $0 }
    END { close_entry() }
  ]=])
  execute_process(
    COMMAND "${KORVAXEN_AWK}" -v package=korvaxen -v "maintainer=${KORVAXEN_MAINTAINER}"
      -v "version=${PROJECT_VERSION}"
      "${changelog_to_debian}" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
    OUTPUT_FILE "${debian_dir}/changelog.Debian"
    RESULT_VARIABLE changelog_status)
  if(NOT changelog_status EQUAL 0)
    message(FATAL_ERROR "CHANGELOG.md could not be turned into a Debian change log")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
  add_custom_command(
    OUTPUT "${compressed_changelog}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${debian_dir}/changelog.Debian" "${debian_dir}/changelog"
    COMMAND "${KORVAXEN_GZIP}" -9nf "${debian_dir}/changelog"
    DEPENDS "${debian_dir}/changelog.Debian"
    COMMENT "Compressing the change log for the package"
    VERBATIM)
  add_custom_target(korvaxen_package_files ALL
    DEPENDS ${compressed_pages} "${compressed_changelog}")

  # The copyright file: the notice and the whole MIT licence.
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence_text)
  file(WRITE "${debian_dir}/copyright"
    "KORVAXEN, the sector mapper for VOXTAN captures.\n\n"
    "It is free software under the MIT licence, which follows in full.\n\n"
    "${licence_text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/LICENSE")

  install(FILES ${compressed_pages}
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
    COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES "${debian_dir}/copyright" "${compressed_changelog}"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/korvaxen"
    COMPONENT debian EXCLUDE_FROM_ALL)
  # What lintian is told to accept, each tag with its reason
  # (scripts/test-package.sh runs lintian on the package).
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/korvaxen.lintian-overrides"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
    RENAME korvaxen
    COMPONENT debian EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGE_NAME "korvaxen")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_VENDOR "the KORVAXEN developers")
  set(CPACK_PACKAGE_CONTACT "${KORVAXEN_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sector mapper for VOXTAN captures")
  set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_STRIP_FILES ON)
  # After CPack's strip, the compilers' version notes (.comment) go too.
  set(CPACK_KORVAXEN_STRIP "${CMAKE_STRIP}")
  set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/strip-comments.cmake")
  # One package holding the program and the Debian files, nothing else.
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVAXEN_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KORVAXEN reads a capture, the saved screen text of a game of VOXTAN, and\n"
    "writes a report of what it shows: lists of the planets, other ships and\n"
    "fighters seen, the details of every sector, and a tree of the warps\n"
    "between sectors. The report goes to a file or to the standard output.\n"
    "Three companion programs read the same captures: korvaxen-route prints the\n"
    "shortest known way from one sector to another, korvaxen-map draws the\n"
    "known sectors and warps as a picture (SVG, PNG or PDF) or as DOT text, and\n"
    "korvaxen-find lists the nearest ports that trade as asked, the trade pairs\n"
    "and the unexplored sectors within reach of a sector.")

  # The shared libraries the program needs, with their versions, are asked of
  # dpkg-shlibdeps (from dpkg-dev), which needs file(1). Without them, the
  # dependencies below are what it finds for a build on Debian 12.
  find_program(KORVAXEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(KORVAXEN_FILE file)
  if(KORVAXEN_DPKG_SHLIBDEPS AND KORVAXEN_FILE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(STATUS "dpkg-shlibdeps or file(1) not found: the package's "
      "dependencies are set by hand")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libcgraph6, libgcc-s1 (>= 3.0), libgvc6, libstdc++6 (>= 12)")
  endif()

  set(CPACK_SOURCE_GENERATOR "")
  include(CPack)
endif()

# --- The Windows zip ---------------------------------------------------------
#
#   cpack --config build/windows/CPackConfig.cmake -G ZIP   (cpack --preset windows-zip)
#       korvaxen-<version>-windows-x86_64.zip: one folder of that name holding
#       every program installed with install(TARGETS ...) (korvaxen.exe and
#       its companions), each manual page as plain text (korvaxen.txt,
#       korvaxen-route.txt, ...), the players' README (README.txt, from
#       doc/windows-readme.txt without its %% lines), LICENSE.txt, how to draw a
#       .dot map (map-pictures.txt, from doc/map-pictures.txt) and
#       examples/sample.cap and sample-next.cap as they are; every text in
#       CR LF. The windows preset
#       installs the programs into that folder itself (CMAKE_INSTALL_BINDIR
#       is "."). scripts/test-windows-zip.sh checks the zip.

if(WIN32)
  find_program(KORVAXEN_GROFF groff)
  if(NOT KORVAXEN_GROFF)
    message(FATAL_ERROR "groff renders the manual for the Windows zip (apt-get install groff-base)")
  endif()
  set(windows_text_dir "${CMAKE_CURRENT_BINARY_DIR}/windows-text")
  file(MAKE_DIRECTORY "${windows_text_dir}")
  # Every line of a text ends in CR LF, also one that did already.
  set(crlf [=[s/\r*$/\r/]=])
  # The manual pages without bold, underline or colour; the bullets that
  # grotty still draws by overstriking ("+", backspace, "o") keep only the "o".
  set(windows_texts "")
  foreach(page IN LISTS KORVAXEN_PAGES)
    get_filename_component(name "${page}" NAME_WE)
    add_custom_command(
      OUTPUT "${windows_text_dir}/${name}.txt"
      COMMAND sh -c [=["$1" -man -Tascii -P-c -P-b -P-u "$2" >"$3.lf" && [ -s "$3.lf" ] && sed "s/.\x08//g; $4" "$3.lf" >"$3" && rm "$3.lf"]=]
        sh "${KORVAXEN_GROFF}" "${page}" "${windows_text_dir}/${name}.txt" "${crlf}"
      DEPENDS "${page}"
      COMMENT "Rendering the manual page ${name} as text for the Windows zip"
      VERBATIM)
    list(APPEND windows_texts "${windows_text_dir}/${name}.txt")
  endforeach()
  # The players' README, without the lines that begin with %%, which are the
  # developers' notes.
  add_custom_command(
    OUTPUT "${windows_text_dir}/README.txt"
    COMMAND sh -c [=[sed "/^%%/d; $1" "$2" >"$3"]=]
      sh "${crlf}" "${PROJECT_SOURCE_DIR}/doc/windows-readme.txt" "${windows_text_dir}/README.txt"
    DEPENDS "${PROJECT_SOURCE_DIR}/doc/windows-readme.txt"
    COMMENT "Writing the players' README for the Windows zip"
    VERBATIM)
  list(APPEND windows_texts "${windows_text_dir}/README.txt")
  foreach(document IN ITEMS LICENSE doc/map-pictures.txt)
    get_filename_component(stem "${document}" NAME_WE)
    add_custom_command(
      OUTPUT "${windows_text_dir}/${stem}.txt"
      COMMAND sh -c [=[sed "$1" "$2" >"$3"]=]
        sh "${crlf}" "${PROJECT_SOURCE_DIR}/${document}" "${windows_text_dir}/${stem}.txt"
      DEPENDS "${PROJECT_SOURCE_DIR}/${document}"
      VERBATIM)
    list(APPEND windows_texts "${windows_text_dir}/${stem}.txt")
  endforeach()
  add_custom_target(korvaxen_windows_texts ALL DEPENDS ${windows_texts})
  install(FILES ${windows_texts} DESTINATION .)
  # The example captures, byte for byte: the README's commands name them.
  install(FILES "${PROJECT_SOURCE_DIR}/examples/sample.cap"
    "${PROJECT_SOURCE_DIR}/examples/sample-next.cap" DESTINATION examples)

  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_NAME "korvaxen")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_VENDOR "the KORVAXEN developers")
  set(CPACK_PACKAGE_FILE_NAME "korvaxen-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_SOURCE_GENERATOR "")
  include(CPack)
endif()

# --- The manual page test ----------------------------------------------------

if(KORVAXEN_BUILD_TESTS AND NOT WIN32)
  find_program(KORVAXEN_GROFF groff)
  find_program(KORVAXEN_MAN man)
  if(KORVAXEN_GROFF)
    # groff ends with status 0 after a warning, so any output at all fails the
    # test; -z throws the rendered page away. -ww turns every warning on.
    foreach(device IN ITEMS ascii utf8)
      add_test(NAME manual_page_renders_cleanly.${device}
        COMMAND "${KORVAXEN_GROFF}" -man -ww -z -T${device} "${KORVAXEN_MANUAL_PAGE}")
      set_tests_properties(manual_page_renders_cleanly.${device} PROPERTIES
        FAIL_REGULAR_EXPRESSION "."
        LABELS manual)
    endforeach()
  else()
    message(STATUS "groff not found: the manual page is not checked "
      "(apt-get install groff-base)")
  endif()
  if(KORVAXEN_MAN)
    # What a reader gets: man-db's own pipeline, with its warnings on, at the
    # width of a terminal of 80 columns. Only the warnings are kept.
    add_test(NAME manual_page_renders_cleanly.man
      COMMAND sh -c "\"$1\" --warnings -l \"$2\" 2>&1 >/dev/null"
        sh "${KORVAXEN_MAN}" "${KORVAXEN_MANUAL_PAGE}")
    set_tests_properties(manual_page_renders_cleanly.man PROPERTIES
      ENVIRONMENT "LC_ALL=C.UTF-8;MANWIDTH=80;MAN_DISABLE_SECCOMP=1"
      FAIL_REGULAR_EXPRESSION "."
      LABELS manual)
  endif()
  # The title line names the version that the package carries.
  add_test(NAME manual_page_names_this_version
    COMMAND sh -c "grep -q \"^\\.TH KORVAXEN 1 [0-9-]* \\\"KORVAXEN $1\\\" \" \"$2\""
      sh "${PROJECT_VERSION}" "${KORVAXEN_MANUAL_PAGE}")
  set_tests_properties(manual_page_names_this_version PROPERTIES LABELS manual)

  # The companions' pages, by the same checks: companion_page_renders_cleanly.
  # {ascii,utf8,man}.NAME and companion_page_names_this_version.NAME.
  foreach(page IN LISTS KORVAXEN_COMPANION_PAGES)
    get_filename_component(name "${page}" NAME_WE)
    string(TOUPPER "${name}" title)
    if(KORVAXEN_GROFF)
      foreach(device IN ITEMS ascii utf8)
        add_test(NAME companion_page_renders_cleanly.${device}.${name}
          COMMAND "${KORVAXEN_GROFF}" -man -ww -z -T${device} "${page}")
        set_tests_properties(companion_page_renders_cleanly.${device}.${name} PROPERTIES
          FAIL_REGULAR_EXPRESSION "."
          LABELS manual)
      endforeach()
    endif()
    if(KORVAXEN_MAN)
      add_test(NAME companion_page_renders_cleanly.man.${name}
        COMMAND sh -c "\"$1\" --warnings -l \"$2\" 2>&1 >/dev/null"
          sh "${KORVAXEN_MAN}" "${page}")
      set_tests_properties(companion_page_renders_cleanly.man.${name} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8;MANWIDTH=80;MAN_DISABLE_SECCOMP=1"
        FAIL_REGULAR_EXPRESSION "."
        LABELS manual)
    endif()
    add_test(NAME companion_page_names_this_version.${name}
      COMMAND sh -c "grep -q \"^\\.TH $1 1 [0-9-]* \\\"KORVAXEN $2\\\" \" \"$3\""
        sh "${title}" "${PROJECT_VERSION}" "${page}")
    set_tests_properties(companion_page_names_this_version.${name} PROPERTIES LABELS manual)
  endforeach()

  # The report excerpts that the player documents show are the program's own
  # output, byte for byte.
  add_test(NAME readme_excerpt_is_real_output
    COMMAND sh "${PROJECT_SOURCE_DIR}/doc/check-excerpts.sh"
      "${PROJECT_SOURCE_DIR}/README.md" "$<TARGET_FILE:korvaxen>"
      "${PROJECT_SOURCE_DIR}/examples/sample.cap")
  add_test(NAME report_guide_excerpt_is_real_output
    COMMAND sh "${PROJECT_SOURCE_DIR}/doc/check-excerpts.sh"
      "${PROJECT_SOURCE_DIR}/doc/README-report.md" "$<TARGET_FILE:korvaxen>")
  # So are the companions' examples of the README, each a command and what
  # it prints.
  add_test(NAME readme_examples_are_real_output
    COMMAND sh "${PROJECT_SOURCE_DIR}/doc/check-examples.sh"
      "${PROJECT_SOURCE_DIR}/README.md" "$<TARGET_FILE_DIR:korvaxen-find>")
  set_tests_properties(readme_excerpt_is_real_output report_guide_excerpt_is_real_output
    readme_examples_are_real_output
    PROPERTIES LABELS docs)
endif()
