# The faces the tests, fuzz targets and test scripts see: a fontconfig configuration of their
# own (FONTCONFIG_FILE) that accepts exactly the files of the font packages tools/deps.sh
# installs for them. Which face draws a character the chosen face lacks (U+FFFD, a control
# byte's .notdef, a Hangul syllable) depends on every face installed, so without it a test's
# widths and embedded fonts would change with whatever else a machine has. The program itself
# keeps the user's configuration.
set(PP_TEST_FONT_GLOBS
  /usr/share/fonts/opentype/ipafont-gothic/*
  /usr/share/fonts/opentype/ipafont-mincho/*
  /usr/share/fonts/truetype/dejavu/*
  /usr/share/fonts/opentype/urw-base35/*
  /usr/share/fonts/type1/urw-base35/*
)
# fonts-urw-base35's copies for X11, in a folder other packages share.
foreach(family C059 D050000L NimbusMonoPS NimbusRoman NimbusSans NimbusSansNarrow P052 StandardSymbolsPS
               URWBookman URWGothic Z003)
  list(APPEND PP_TEST_FONT_GLOBS /usr/share/fonts/X11/Type1/${family}*)
endforeach()
set(PP_TEST_FONT_ACCEPT "")
foreach(glob ${PP_TEST_FONT_GLOBS})
  string(APPEND PP_TEST_FONT_ACCEPT "      <glob>${glob}</glob>\n")
endforeach()
set(PP_TEST_FONTCONFIG_FILE ${PROJECT_BINARY_DIR}/test-fonts/fonts.conf)
configure_file(${PROJECT_SOURCE_DIR}/tests/support/fonts.conf.in ${PP_TEST_FONTCONFIG_FILE} @ONLY)

# The faces of the tests that print text beyond code page 932 (UTF-8): the tests' faces and
# a face for each script of their texts that those lack, Hangul (fonts-nanum), Han
# (fonts-wqy-zenhei) and monochrome emoji and symbols (fonts-symbola). Arabic and Hebrew come
# from DejaVu. A second configuration, so that the other tests' fallback faces stay as they are.
set(PP_TEST_WIDE_FONT_GLOBS ${PP_TEST_FONT_GLOBS}
  /usr/share/fonts/truetype/nanum/NanumGothic.ttf
  /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
  /usr/share/fonts/truetype/ancient-scripts/Symbola*
)
set(PP_TEST_FONT_ACCEPT_NARROW "${PP_TEST_FONT_ACCEPT}")
set(PP_TEST_FONT_ACCEPT "")
foreach(glob ${PP_TEST_WIDE_FONT_GLOBS})
  string(APPEND PP_TEST_FONT_ACCEPT "      <glob>${glob}</glob>\n")
endforeach()
set(PP_TEST_WIDE_FONTCONFIG_FILE ${PROJECT_BINARY_DIR}/test-fonts/fonts-wide.conf)
configure_file(${PROJECT_SOURCE_DIR}/tests/support/fonts.conf.in ${PP_TEST_WIDE_FONTCONFIG_FILE} @ONLY)
# And the tests' faces with a colour emoji face (fonts-noto-color-emoji), whose bitmaps a PDF
# cannot hold as outlines.
set(PP_TEST_FONT_ACCEPT "${PP_TEST_FONT_ACCEPT_NARROW}      <glob>/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf</glob>\n")
configure_file(${PROJECT_SOURCE_DIR}/tests/support/fonts.conf.in ${PROJECT_BINARY_DIR}/test-fonts/fonts-colour.conf @ONLY)
set(PP_TEST_FONT_ACCEPT "${PP_TEST_FONT_ACCEPT_NARROW}")
