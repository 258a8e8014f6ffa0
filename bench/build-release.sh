# Sourced by the bench/run-*.sh scripts, from the root of the tree: the Release
# tree they measure. Sets $build (ORVANE_BENCH_BUILD, or build-bench).
build=${ORVANE_BENCH_BUILD:-build-bench}

# bench_build_release MAX_JOBS TARGET...: configures $build for Release without
# tests and builds the targets on at most MAX_JOBS cores; on failure prints the
# end of the build log and exits.
bench_build_release() {
  local max_jobs=$1
  shift
  echo "bench: building Orvane (Release) in $build ..."
  mkdir -p "$build"
  if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF &&
         cmake --build "$build" -j "$(( $(nproc) < max_jobs ? $(nproc) : max_jobs ))" --target "$@"
       } >"$build/bench-build.log" 2>&1; then
    tail -n 40 "$build/bench-build.log"
    echo "bench: the build failed (whole log: $build/bench-build.log)" >&2
    exit 1
  fi
}
