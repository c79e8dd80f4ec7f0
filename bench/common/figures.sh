# shellcheck shell=bash
# The figures a benchmark hands to bench/run_all.sh: one line "key=value" each, the key in lower
# case with dots, the value a plain number ("-12", "3.5"), beside the lines meant for people.
# The table reads nothing else, so a benchmark may reword its own lines freely; a figure that
# comes out empty or garbled must not become a quiet zero, hence the check on both sides.

# A plain number, as the table accepts it.
bench_figure_pattern='^-?[0-9]+(\.[0-9]+)?$'

# say_figure KEY VALUE [DECIMALS]: prints "KEY=VALUE", VALUE rounded to DECIMALS places (default
# 1). VALUE may come as bc writes it (".5"); anything that is no number prints no figure, only a
# note on standard error, so the table names KEY as missing.
say_figure() {
  awk -v k="$1" -v v="$2" -v d="${3:-1}" 'BEGIN {
    if (v ~ /^-?([0-9]+\.?[0-9]*|\.[0-9]+)$/) printf("%s=" sprintf("%%.%df", d) "\n", k, v)
    else printf("no figure for %s: \"%s\"\n", k, v) > "/dev/stderr"
  }'
}
