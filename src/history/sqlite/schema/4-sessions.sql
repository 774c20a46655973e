-- Each run of the program and the desktop it ran on (answers kept before: none)
CREATE TABLE session (
  id INTEGER PRIMARY KEY,
  utc_ms INTEGER NOT NULL,
  utc_offset_min INTEGER NOT NULL,
  desktop TEXT NOT NULL,
  compositor TEXT NOT NULL);
ALTER TABLE answer ADD COLUMN session INTEGER REFERENCES session (id);
CREATE INDEX answer_by_session ON answer (session, mode);
