# The graded steps of the grading, in their order, written once: each its name, its points, and
# the ctest -R of the tests that it runs (none for the build), and, where it is not "visible",
# when Gradescope shows it to the student: "after_due_date", "after_published" or "hidden". The
# steps of .github/workflows/classroom.yml and the table of points in the README follow it, and
# each test of the guesser is in exactly one step: workflows.graded-steps holds all three.
set(graded_steps "")
macro(graded_step name points tests)
  list(APPEND graded_steps "${name}")
  set(graded_step_points_${name} ${points})
  set(graded_step_tests_${name} "${tests}")
  set(graded_step_visibility_${name} visible)
  if(${ARGC} GREATER 3)
    set(graded_step_visibility_${name} ${ARGV3})
  endif()
endmacro()
graded_step("It builds" 10 "")
graded_step("The checks at its top" 10
            "^guesser[.](empty-range|empty-range-before-secret|reversed-extremes|secret-below|secret-above)$")
graded_step("Small and negative ranges" 20 "^guesser[.](small-ranges|short-ranges)$")
graded_step("The widest ranges" 20 "^guesser[.](largest-bound|widest-range)-")
graded_step("Every secret, and many trials" 30
            "^guesser[.](spread-secrets|every-secret|thousand-trials|searched-alike)$")
graded_step("The program around it" 10 "^(platform|transcript|driver)[.]")
