# Turns the console output of the benchmarks that "make bench" runs into the table of the README:
# one row per benchmark at its largest size, with the project's time, the baseline's time measured
# in the same run and their ratio, the time over that of the size ten times smaller, and the peak
# memory where the benchmark reports one. Counters carry Google Benchmark's suffixes (k, M, m, u, n).

# A counter's value as a plain number.
function number(text,    unit) {
  unit = substr(text, length(text))
  if (unit == "k") return substr(text, 1, length(text) - 1) * 1e3
  if (unit == "M") return substr(text, 1, length(text) - 1) * 1e6
  if (unit == "m") return substr(text, 1, length(text) - 1) * 1e-3
  if (unit == "u") return substr(text, 1, length(text) - 1) * 1e-6
  if (unit == "n") return substr(text, 1, length(text) - 1) * 1e-9
  return text + 0
}

/^BM_/ && /1000000/ {
  name = $1
  sub(/\/iterations:1.*$/, "", name)
  sub(/^BM_/, "", name)
  project = ""; baseline = ""; ratio = ""; tenth = ""; rss = ""
  for (i = 2; i <= NF; ++i) {
    split($i, kv, "=")
    if (kv[1] == "project_s") project = sprintf("%.2f", number(kv[2]))
    if (kv[1] == "baseline_s") baseline = sprintf("%.2f", number(kv[2]))
    if (kv[1] == "over_baseline") ratio = sprintf("%.1f", number(kv[2]))
    if (kv[1] == "over_tenth") tenth = sprintf("%.1f", number(kv[2]))
    if (kv[1] == "peak_rss_MB") rss = sprintf("%.0f", number(kv[2]))
  }
  if (project == "") { project = sprintf("%.2f", $2 * ($3 == "ms" ? 1e-3 : 1)) }
  rows[++count] = sprintf("| %s | %s | %s | %s | %s | %s |", name, project, baseline, ratio, tenth, rss)
}

END {
  print "| benchmark (10^6 nodes) | project s | baseline s | ratio | 10^6 / 10^5 | peak MB |"
  print "|---|---|---|---|---|---|"
  for (i = 1; i <= count; ++i) print rows[i]
}
