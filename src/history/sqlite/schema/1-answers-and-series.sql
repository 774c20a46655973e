-- Answers and series
CREATE TABLE answer (
  id INTEGER PRIMARY KEY,
  utc_ms INTEGER NOT NULL,
  utc_offset_min INTEGER NOT NULL,
  mode TEXT NOT NULL,
  colour TEXT,
  verdict TEXT NOT NULL,
  shown_ms INTEGER,
  raw_ms INTEGER,
  wait_ms INTEGER NOT NULL,
  language TEXT NOT NULL,
  display_time TEXT NOT NULL,
  stamp_source TEXT NOT NULL);
CREATE INDEX answer_by_mode ON answer (mode, verdict, utc_ms);
CREATE TABLE series (
  id INTEGER PRIMARY KEY,
  utc_ms INTEGER NOT NULL,
  utc_offset_min INTEGER NOT NULL,
  mode TEXT NOT NULL,
  times TEXT NOT NULL,
  average REAL NOT NULL,
  median REAL NOT NULL,
  sd REAL NOT NULL,
  best INTEGER NOT NULL,
  session_record INTEGER NOT NULL,
  total_record INTEGER NOT NULL);
CREATE INDEX series_by_mode ON series (mode, utc_ms);
