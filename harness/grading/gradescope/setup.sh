#!/usr/bin/env bash
# Gradescope's setup, run once as the image is built: what the tests need on its Ubuntu image, and
# the build of grade, so that each submission waits only for its own.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q cmake g++ make ninja-build strace bubblewrap
chmod +x /autograder/source/run_autograder
bash /autograder/source/run_autograder --build-only
