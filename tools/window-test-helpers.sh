# What the tests that drive a window on a virtual X display share: waiting for a window and
# answering a box, and failing with a picture of the screen in $work. Sourced, after the
# script has set test_name and work.

fail() {
  echo "$test_name: $*" >&2
  xwd -root -silent >"$work/failure.xwd" 2>/dev/null || true
  exit 1
}

# Waits up to $2 seconds for a shown window whose title holds $1, other than the one with id
# $3 when given; prints its id.
wait_for_window() {
  local title=$1 seconds=$2 other=${3:-none} id
  for ((i = 0; i < seconds * 10; ++i)); do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | grep -vx "$other" | head -n1 || true)
    if [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Answers a question box with id $1 by the key $2: a box found the moment it is mapped does
# not take keys yet, and without a window manager it does not always get the keyboard, so it
# is given the keyboard after a moment and the key is sent once it is shown. Fails unless the
# box then goes.
answer_box() {
  local id=$1 key=$2
  sleep 0.5
  xdotool windowfocus "$id" 2>/dev/null || true
  sleep 0.2
  xdotool key "$key"
  for ((i = 0; i < 100; ++i)); do
    xdotool search --onlyvisible --name "" 2>/dev/null | grep -qx "$id" || return 0
    sleep 0.1
  done
  fail "the box $id did not take the key $key"
}
