# velmora_all_skipped: GoogleTest's summary when every case a run selected
# was skipped: none passed, the skipped ones are listed, and no list of
# failed cases follows. CTest takes a match of SKIP_REGULAR_EXPRESSION as a
# skip whatever the program's exit status, so the summary of a run whose
# cases all failed, or were skipped and failed, must not match.
set(velmora_all_skipped [==[\[  PASSED  \] 0 tests\.
\[  SKIPPED \] [0-9]+ tests?, listed below:
(\[  SKIPPED \] [^
]*
)*($|[^[])]==])
